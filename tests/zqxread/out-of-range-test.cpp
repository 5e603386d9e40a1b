// SPDX-License-Identifier: MIT
// Numbers the file does not hold: a quiet positive NaN and status 1 for values,
// the same NaN for step times, and names left as the caller preset them; a
// read that fails gives the NaN too, never a crash.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "support/model-fixture.h"
#include "support/run-program.h"
#include "zqxread/model-file.h"
#include "zqxread/zqxread.h"

namespace {

using namespace zqxtest;

// Sign clear, exponent all ones, top fraction bit set: a positive quiet NaN. The tests compare
// bits because a NaN is unequal even to itself, and a plain comparison would also miss a wrong
// sign or payload.
constexpr std::uint32_t MissingValueBits = 0x7FC00000u;
constexpr std::uint64_t MissingTimeBits = 0x7FF8000000000000u;

// Makes the file the current one for the C calls that take no handle. The ASSERT leaves only this
// helper, so a caller goes on after a failed open unless it checks for it.
void openCurrent(const std::filesystem::path& path) {
  const std::string name = path.string();
  const std::int32_t mode = 1;
  std::int32_t status = -1;
  OpenModelFile(name.data(), &mode, &status, static_cast<std::int32_t>(name.size()));
  ASSERT_EQ(status, 0);
}

// Before each test a new file of 3 segments, 2 variables and 4 steps is written and made current,
// so the tests may replace the current file without affecting one another.
class OutOfRange : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFixture(dir_ / "m.zqx", 3, 2, 4);
    openCurrent(dir_ / "m.zqx");
  }
  TempDir dir_;
};

TEST_F(OutOfRange, ValuesOutsideTheFileAreAPositiveQuietNanWithStatusOne) {
  struct Case {
    std::int32_t variable, segment, step;
  };
  // The first six cases lie one step outside the limits of 2 variables, 3 segments and 4 steps.
  // The INT_MIN cases would overflow if 1 were subtracted before the range check.
  const Case cases[] = {{0, 1, 1},       {3, 1, 1},       {1, 0, 1},       {1, 4, 1},       {1, 1, 0},
                        {1, 1, 5},       {-1, 1, 1},      {INT_MIN, 1, 1}, {1, INT_MAX, 1}, {1, 1, INT_MAX},
                        {2, 3, INT_MIN}, {INT_MAX, INT_MAX, INT_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.variable) + "," + std::to_string(c.segment) + "," + std::to_string(c.step));
    // Both outputs start as a success would leave them, so the call has to write each one.
    float value = 1.0f;
    std::int32_t status = 0;
    ReadValue(&c.variable, &c.segment, &c.step, &value, &status);
    EXPECT_EQ(bitsOf(value), MissingValueBits);
    EXPECT_EQ(status, 1);
  }
  // The corners that are in range read their values.
  const std::int32_t v = 2, s = 3, t = 4;
  float value = 0;
  std::int32_t status = 5;
  ReadValue(&v, &s, &t, &value, &status);
  EXPECT_EQ(value, fixtureValue(2, 3, 4));
  EXPECT_EQ(status, 0);
}

TEST_F(OutOfRange, StepTimesOutsideTheFileAreTheSameNan) {
  for (std::int32_t step : {0, 5, -1, INT_MIN, INT_MAX}) {
    double time = 1.0;
    ReadStepTime(&step, &time);
    EXPECT_EQ(bitsOf(time), MissingTimeBits) << step;
  }
  const std::int32_t last = 4;
  double time = 0;
  ReadStepTime(&last, &time);
  EXPECT_EQ(time, fixtureTime(4));
}

TEST_F(OutOfRange, NamesOutsideTheFileLeaveThePresetField) {
  for (std::int32_t variable : {0, 3, -7, INT_MAX}) {
    std::string name(30, '#');
    std::string text(30, '%');
    GetVariableName(&variable, name.data(), 30);
    GetVariableText2(&variable, text.data(), 30);
    EXPECT_EQ(name, std::string(30, '#')) << variable;
    EXPECT_EQ(text, std::string(30, '%')) << variable;
  }
  const std::int32_t second = 2;
  std::string name(30, '#');
  GetVariableName(&second, name.data(), 30);
  // The field is filled to its full 30 characters with blanks and gets no terminating NUL.
  EXPECT_EQ(name, "VAR2" + std::string(26, ' '));
}

TEST_F(OutOfRange, CountsAndDatesOfTheCurrentFile) {
  std::int32_t segments = 0, steps = 0, variables = 0;
  GetSegmentCount(&segments);
  GetStepCount(&steps);
  GetVariableCount(&variables);
  EXPECT_EQ(segments, 3);
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(variables, 2);
  std::int32_t date[6] = {};
  GetReferenceDate(&date[0], &date[1], &date[2], &date[3], &date[4], &date[5]);
  EXPECT_EQ(std::vector<std::int32_t>(date, date + 6), (std::vector<std::int32_t>{2001, 2, 3, 4, 5, 6}));
  double start = 0, end = 0;
  GetStartTime(&start);
  GetEndTime(&end);
  // The span runs from the time of the first step to that of the last, not to the end of the last
  // step.
  EXPECT_EQ(start, fixtureTime(1));
  EXPECT_EQ(end, fixtureTime(4));
}

// SetUp has already opened a good file, so this shows that a failed open drops the earlier one
// instead of keeping it.
TEST_F(OutOfRange, AFailedOpenLeavesNoCurrentFile) {
  const std::string missing = (dir_ / "absent").string();
  const std::int32_t mode = 1;
  std::int32_t status = 0;
  OpenModelFile(missing.data(), &mode, &status, static_cast<std::int32_t>(missing.size()));
  EXPECT_EQ(status, 1);
  std::int32_t steps = -1;
  GetStepCount(&steps);
  EXPECT_EQ(steps, 0);
  const std::int32_t one = 1;
  float value = 0;
  // These numbers were valid in the file opened before, so a NaN here proves that its values are
  // no longer served.
  ReadValue(&one, &one, &one, &value, &status);
  EXPECT_EQ(bitsOf(value), MissingValueBits);
  EXPECT_EQ(status, 1);
}

TEST_F(OutOfRange, TheCppReaderThrowsForNumbersItDoesNotHold) {
  // This reader is separate from the current file of the C calls; it reports a bad number by
  // exception where they give a NaN.
  zqx::ModelFile file(dir_ / "m.zqx");
  EXPECT_THROW((void)file.value(3, 1, 1), std::out_of_range);
  EXPECT_THROW((void)file.value(1, 1, 0), std::out_of_range);
  EXPECT_THROW((void)file.stepTime(5), std::out_of_range);
  EXPECT_THROW((void)file.variableName(0), std::out_of_range);
}

}  // namespace

namespace {

TEST(ReadFailure, AFileCutShorterWhileOpenGivesAnErrorNotACrash) {
  zqxtest::TempDir dir;
  zqxtest::writeFixture(dir / "m.zqx", 3, 2, 4);
  zqx::ModelFile file(dir / "m.zqx");
  openCurrent(dir / "m.zqx");
  // 280 bytes hold the header, the table and the first record. Both readers opened the file with 4
  // steps, so steps 2 to 4 are still in range but their bytes are gone: hence ReadError and not
  // std::out_of_range.
  std::filesystem::resize_file(dir / "m.zqx", 128 + 120 + 32);  // one step left
  EXPECT_THROW((void)file.value(1, 1, 4), zqx::ReadError);
  EXPECT_THROW((void)file.stepTime(3), zqx::ReadError);
  std::vector<float> values(6);
  EXPECT_THROW(file.readStepValues(2, values), zqx::ReadError);
  const std::int32_t v = 1, s = 1, t = 4;
  float value = 0;
  std::int32_t status = 0;
  ReadValue(&v, &s, &t, &value, &status);
  EXPECT_EQ(zqxtest::bitsOf(value), MissingValueBits);
  // Status 2 means that the read failed, while 1 is kept for numbers out of range or no current
  // file.
  EXPECT_EQ(status, 2);
  double time = 0;
  // This call has no status argument, so the NaN is the only sign of the failure.
  ReadStepTime(&t, &time);
  EXPECT_EQ(zqxtest::bitsOf(time), MissingTimeBits);
}

}  // namespace
