// SPDX-License-Identifier: MIT
// Block reads of the C++ reader against single-value reads, their refusals,
// and the check that the file is still the one that was opened.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "support/model-fixture.h"
#include "support/run-program.h"
#include "zqxread/model-file.h"
#include "zqxread/model-writer.h"

namespace {

using zqxtest::bitsOf;
using zqxtest::fixtureValue;

// Segments, variables and steps count from 1, as in the reader's calls, so a range covers first to
// first + count - 1. In a file of 9000 segments and 2 variables a record takes 8 + 4 * 18000 =
// 72008 bytes, of which a block of 20 segments wants 80.
struct BlockCase {
  const char* what;
  std::int32_t segments, variables, steps;  // of the file
  std::int32_t variable, firstSegment, segmentCount, firstStep, stepCount;
};

// Small records (joined into scattered reads), large ones (a read per step),
// whole records side by side, and empty ranges.
const BlockCase BlockCases[] = {
    {"small records, joined", 7, 3, 40, 2, 3, 4, 2, 37},
    {"one segment", 7, 3, 40, 3, 7, 1, 1, 40},
    {"every segment of the last variable", 7, 3, 40, 3, 1, 7, 5, 10},
    {"gap larger than a joined read", 9000, 2, 5, 1, 10, 20, 1, 5},
    {"whole records of one variable", 50, 1, 12, 1, 1, 50, 1, 12},
    {"no steps", 7, 3, 40, 1, 1, 7, 3, 0},
    {"no segments", 7, 3, 40, 1, 4, 0, 1, 40},
    {"more steps than one scattered read takes", 3, 2, 1500, 2, 2, 2, 1, 1500},
};

class BlockReads : public ::testing::TestWithParam<BlockCase> {
 protected:
  // Each case gets its own fixture object and so its own directory, which outlives the reader
  // opened inside the test body.
  zqxtest::TempDir dir_;
};

// An empty range is a valid request: with no steps or no segments the block has size 0, the call
// must still return, and the loops compare nothing.
TEST_P(BlockReads, GiveWhatSingleReadsGive) {
  const BlockCase& c = GetParam();
  zqxtest::writeFixture(dir_ / "m.zqx", c.segments, c.variables, c.steps);
  const zqx::ModelFile file(dir_ / "m.zqx");

  std::vector<float> block(static_cast<std::size_t>(c.segmentCount) * static_cast<std::size_t>(c.stepCount));
  file.readBlock(c.variable, c.firstSegment, c.segmentCount, c.firstStep, c.stepCount, block);
  std::vector<double> times(static_cast<std::size_t>(c.stepCount));
  file.readStepTimes(c.firstStep, c.stepCount, times);
  for (std::int32_t k = 0; k < c.stepCount; ++k) {
    const std::int32_t t = c.firstStep + k;
    // Comparing bit patterns lets a NaN equal itself and tells 0.0 from -0.0, which == on the
    // values would not.
    ASSERT_EQ(bitsOf(times[static_cast<std::size_t>(k)]), bitsOf(file.stepTime(t))) << t;
    for (std::int32_t j = 0; j < c.segmentCount; ++j) {
      const std::int32_t s = c.firstSegment + j;
      // The block lies step after step with the segments of one step together. With 7 segments
      // from segment 1 and steps from 5, k = 2 and j = 3 give index 17, which is segment 4 at step
      // 7.
      ASSERT_EQ(bitsOf(block[static_cast<std::size_t>(k * c.segmentCount + j)]),
                bitsOf(fixtureValue(c.variable, s, t)))
          << "step " << t << " segment " << s;
    }
  }
  // A series belongs to one segment, so the case that asks for no segments has nothing to compare
  // here.
  if (c.segmentCount >= 1) {
    std::vector<float> series(static_cast<std::size_t>(c.stepCount));
    file.readSeries(c.variable, c.firstSegment, c.firstStep, c.stepCount, series);
    for (std::int32_t k = 0; k < c.stepCount; ++k)
      ASSERT_EQ(series[static_cast<std::size_t>(k)], fixtureValue(c.variable, c.firstSegment, c.firstStep + k));
  }
}

// The index names the case, because gtest takes only letters, digits and underscores in a name and
// the descriptions hold spaces and commas.
INSTANTIATE_TEST_SUITE_P(Shapes, BlockReads, ::testing::ValuesIn(BlockCases),
                         [](const auto& param) { return "Case" + std::to_string(param.index); });

TEST(BlockReadRefusals, RangesOutsideTheFileAndWrongArraysWriteNothing) {
  zqxtest::TempDir dir;
  zqxtest::writeFixture(dir / "m.zqx", 4, 2, 5);
  const zqx::ModelFile file(dir / "m.zqx");
  std::vector<float> out(8, -1.0f);
  // The array fits 2 segments by 4 steps exactly, so here and in the next three calls only the
  // range can be the reason for the refusal.
  EXPECT_THROW(file.readBlock(3, 1, 2, 1, 4, out), std::out_of_range);   // variable
  EXPECT_THROW(file.readBlock(1, 0, 2, 1, 4, out), std::out_of_range);   // segment 0
  EXPECT_THROW(file.readBlock(1, 4, 2, 1, 4, out), std::out_of_range);   // past the last segment
  EXPECT_THROW(file.readBlock(1, 1, 2, 3, 4, out), std::out_of_range);   // past the last step
  // The product of -2 and -4 is 8, the size of the array, so a check of the size alone would let
  // this through.
  EXPECT_THROW(file.readBlock(1, 1, -2, 1, -4, out), std::out_of_range); // negative counts
  // First step plus count exceeds 32 bits here, so a range check that adds them in that width
  // would overflow.
  EXPECT_THROW(file.readBlock(1, 1, 2, 2147483647, 2147483647, out), std::out_of_range);
  EXPECT_THROW(file.readBlock(1, 1, 2, 1, 3, out), std::invalid_argument);  // 6 values wanted, 8 given
  std::vector<unsigned char> bytes(16);
  // Bytes 30 to 45 would run past the record's 8 + 4 * 4 * 2 = 40 bytes, although the array has
  // the right size.
  EXPECT_THROW(file.readRecordBytes(1, 1, 30, 16, bytes), std::out_of_range);  // a record is 40 bytes
  // The sentinel must survive every call, so a refusal has to come before the first value is
  // stored.
  for (const float value : out) EXPECT_EQ(value, -1.0f);
}

TEST(VerifyUnchanged, AcceptsAppendedStepsAndRefusesACutOrReplacedFile) {
  zqxtest::TempDir dir;
  const auto path = dir / "m.zqx";
  {
    zqx::ModelWriter writer(path, 3, 2);
    std::vector<float> values(6, 1.0f);
    writer.appendStep(0.0, values);
    writer.flush();
    const zqx::ModelFile file(path);
    file.verifyUnchanged();
    writer.appendStep(1.0, values);  // a model still writing
    writer.flush();
    EXPECT_NO_THROW(file.verifyUnchanged());
    writer.close();
  }
  {
    const zqx::ModelFile file(path);
    // Header and table take 128 + 60 * 2 = 248 bytes, so the cut at 200 reaches into the table.
    std::filesystem::resize_file(path, 200);
    try {
      file.verifyUnchanged();
      ADD_FAILURE() << "a cut file passed";
    } catch (const zqx::ReadError& error) {
      // No system call failed, the file is merely too short, so the error carries no system code.
      EXPECT_EQ(error.systemError(), 0);
    }
  }
  zqxtest::writeFixture(path, 3, 2, 2);
  const zqx::ModelFile file(path);
  // Size and step count stay the same, so only the header's content can give the change away.
  zqxtest::patchBytes(path, 28, zqxtest::littleEndian32(1999));  // another run's reference year
  EXPECT_THROW(file.verifyUnchanged(), zqx::ReadError);
}

TEST(CutAfterOpen, NamesStayReadableAndValuesFailCleanly) {
  zqxtest::TempDir dir;
  zqxtest::writeFixture(dir / "m.zqx", 3, 2, 4);
  const zqx::ModelFile file(dir / "m.zqx");
  std::filesystem::resize_file(dir / "m.zqx", 0);
  EXPECT_EQ(file.variableName(2), "VAR2" + std::string(26, ' '));
  EXPECT_EQ(file.variableDescription(1), "description 1" + std::string(17, ' '));
  std::vector<float> out(4);
  EXPECT_THROW(file.readBlock(1, 1, 2, 1, 2, out), zqx::ReadError);
  std::vector<double> times(2);
  // Steps 3 and 4 lie within the 4 steps known since the open, so the failure is a ReadError and
  // not out_of_range.
  EXPECT_THROW(file.readStepTimes(3, 2, times), zqx::ReadError);
}

}  // namespace
