// SPDX-License-Identifier: MIT
// The block read over steps x variables x segments from lists: every layout
// the planner can choose gives the values one at a time would, memory follows
// the values asked for, refusals come before any write, and a failed read
// leaves NaN, never a mix.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/model-fixture.h"
#include "support/run-program.h"
#include "zqxread/model-file.h"
#include "zqxread/model-writer.h"
#include "zqxread/zqxreader.h"

namespace {

using namespace zqxtest;
namespace fs = std::filesystem;

// 3000 segments: a variable's row is 12000 bytes, so segments far apart in one
// row, and the same segment of two variables, are separate reads.
constexpr std::int32_t Segments = 3000;
constexpr std::int32_t Variables = 3;
constexpr std::int32_t Steps = 40;

// The tests of this fixture share one file of about 1.4 MB, written once for the suite and opened
// only for reading. A test that has to change a file makes its own, or the tests after it would
// see the change.
class SelectionRead : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    writeFixture(*dir_ / "m.zqx", Segments, Variables, Steps);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Valid only between SetUpTestSuite and TearDownTestSuite, since dir_ is null outside them.
  static fs::path path() { return *dir_ / "m.zqx"; }
  static TempDir* dir_;
};
TempDir* SelectionRead::dir_ = nullptr;

// Both ends are included, so numbers(2, 4) is 2, 3, 4; a last below first gives an empty list.
std::vector<std::int32_t> numbers(std::int32_t first, std::int32_t last) {
  std::vector<std::int32_t> result;
  for (std::int32_t n = first; n <= last; ++n) result.push_back(n);
  return result;
}

TEST_F(SelectionRead, EveryLayoutGivesTheValuesOneAtATime) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> variables;
    std::vector<std::int32_t> segments;
    std::int32_t firstStep;
    std::int32_t stepCount;
  };
  std::vector<std::int32_t> scattered;  // 300 separate reads per step: batched
  for (std::int32_t s = 1; s <= Segments; s += 10) scattered.push_back(s);
  const Case cases[] = {
      {"one value", {2}, {17}, 5, 1},
      {"a contiguous row", {1}, numbers(100, 400), 1, Steps},
      {"whole records, every step side by side", {1, 2, 3}, numbers(1, Segments), 1, Steps},
      {"nearly whole records", {3, 1, 2}, numbers(2, Segments - 1), 3, 20},
      {"far apart in a row", {2}, {1, Segments, 1500}, 1, Steps},
      {"scattered, many reads per step", {1, 3}, scattered, 2, 30},
      {"repeats and any order", {3, 1, 3}, {9, 2, 9, 2000, 1}, 7, 11},
      {"no steps", {1}, {1}, 4, 0},
      {"no variables", {}, {1, 2}, 1, 3},
      {"no segments", {1}, {}, 1, 3},
  };
  const zqx::ModelFile file(path());
  zqx::SelectionBuffer buffer;  // kept across cases, as a program reading block after block does
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A plan holds the choice of variables and segments but no steps: the step range is given to
    // each read, so one plan can serve many ranges.
    const zqx::SelectionPlan plan = file.planSelection(c.variables, c.segments, {.withStepTimes = true});
    const std::size_t perStep = c.variables.size() * c.segments.size();
    // Filled with -1 so that an element the read leaves out does not pass as a zero from the file.
    std::vector<float> values(perStep * static_cast<std::size_t>(c.stepCount), -1.0f);
    std::vector<double> times(static_cast<std::size_t>(c.stepCount), -1.0);
    file.readSelection(plan, c.firstStep, c.stepCount, values, times, &buffer);
    for (std::int32_t k = 0; k < c.stepCount; ++k) {
      const std::int32_t t = c.firstStep + k;
      EXPECT_EQ(bitsOf(times[static_cast<std::size_t>(k)]), bitsOf(fixtureTime(t)));
      for (std::size_t i = 0; i < c.variables.size(); ++i) {
        for (std::size_t j = 0; j < c.segments.size(); ++j) {
          // Steps vary slowest, then variables, then segments, each in the order of its list. In
          // the case with repeats, k = 1, i = 2, j = 3 gives (1 * 3 + 2) * 5 + 3 = 28, which holds
          // variable 3, segment 2000 at step 8.
          const float got = values[(static_cast<std::size_t>(k) * c.variables.size() + i) * c.segments.size() + j];
          ASSERT_EQ(bitsOf(got), bitsOf(fixtureValue(c.variables[i], c.segments[j], t)))
              << "step " << t << " variable " << c.variables[i] << " segment " << c.segments[j];
        }
      }
    }
    // The same block without times and without a kept buffer.
    std::vector<float> again(values.size());
    file.readSelection(c.variables, c.segments, c.firstStep, c.stepCount, again);
    // An empty vector may give a null pointer, which memcmp does not allow even for a length of
    // zero.
    if (!values.empty()) {
      EXPECT_EQ(std::memcmp(again.data(), values.data(), values.size() * sizeof(float)), 0);
    }
  }
}

TEST_F(SelectionRead, NumbersNotInTheFileAreRefusedOrGiveNaN) {
  const zqx::ModelFile file(path());
  // Without options, a number outside the file is refused while planning, before there is an array
  // to fill.
  EXPECT_THROW(file.planSelection(std::vector<std::int32_t>{Variables + 1}, std::vector<std::int32_t>{1}),
               std::out_of_range);
  EXPECT_THROW(file.planSelection(std::vector<std::int32_t>{1}, std::vector<std::int32_t>{0}), std::out_of_range);
  const std::vector<std::int32_t> variables{2, 0};
  const std::vector<std::int32_t> segments{Segments + 1, 3};
  // With missingAsNaN the same kind of number is accepted and its elements become NaN. Of the four
  // pairs only variable 2 with segment 3 exists, so only values[1] comes from the file; variable 0
  // makes the whole second row NaN.
  const zqx::SelectionPlan plan = file.planSelection(variables, segments, {.missingAsNaN = true});
  std::vector<float> values(4);
  file.readSelection(plan, 2, 1, values);
  EXPECT_EQ(bitsOf(values[0]), 0x7FC00000u);
  EXPECT_EQ(bitsOf(values[1]), bitsOf(fixtureValue(2, 3, 2)));
  EXPECT_EQ(bitsOf(values[2]), 0x7FC00000u);
  EXPECT_EQ(bitsOf(values[3]), 0x7FC00000u);
  // The option covers variables and segments, not steps: two steps from step 40 would need step
  // 41.
  EXPECT_THROW(file.readSelection(plan, Steps, 2, values), std::out_of_range);
  EXPECT_THROW(file.readSelection(plan, 1, 2, values), std::invalid_argument);  // 8 values wanted, 4 given
}

// The first and the last of a sparse file's 500 million segments, and the
// first and the last segment a file can have: the read takes a few bytes a
// step, not the span between them.
TEST(SelectionReadSparse, MemoryFollowsTheValuesNotTheirSpan) {
  for (const std::int32_t segments : {500'000'000, std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(segments);
    TempDir dir;
    const fs::path path = dir / "sparse.zqx";
    {
      zqx::ModelWriter writer(path, 1, 1);  // a small file whose header is then given huge counts
      writer.setVariable(1, "BIG", "");
      writer.appendStep(0.25, std::vector<float>{0.0f});
      writer.close();
    }
    // The cast comes before the multiplication because the product does not fit in 32 bits: the
    // largest count gives 4 * 2147483647 = 8589934588 bytes of values.
    const std::uint64_t recordBytes = 8 + 4 * static_cast<std::uint64_t>(segments);
    // The segment count is at byte 16 of the header and the step count at byte 24. Both have to
    // agree with the size the file is given next, room for two whole records.
    patchBytes(path, 16, littleEndian32(static_cast<std::uint32_t>(segments)));
    patchBytes(path, 24, littleEndian32(2));
    fs::resize_file(path, 128 + 60 + 2 * recordBytes);  // a hole: no disk space used
    // The last value of step 2 lies after the header, the table entry, the first record, the
    // second time and all but one of the floats. For 500 million segments that is byte 4000000200,
    // the last 4 bytes of a file of 4000000204.
    const std::uint64_t lastValue = 128 + 60 + recordBytes + 8 + 4 * (static_cast<std::uint64_t>(segments) - 1);
    patchBytes(path, lastValue, littleEndian32(bitsOf(7.5f)));

    const zqx::ModelFile file(path);
    const std::vector<std::int32_t> variables{1};
    // The last segment is asked for before the first, so the result must follow the list and not
    // the order in the file.
    const std::vector<std::int32_t> wanted{segments, 1};
    const zqx::SelectionPlan plan = file.planSelection(variables, wanted, {.withStepTimes = true});
    // One 8-byte time and two 4-byte values make 16 bytes a step, however far apart the two
    // segments are.
    EXPECT_LE(plan.stepBufferBytes(), 16u) << "the buffer holds the wanted ranges only";
    std::vector<float> values(4);
    std::vector<double> times(2);
    file.readSelection(plan, 1, 2, values, times);
    // Step 1 gives two zeros. Step 2 gives the patched 7.5 for the last segment, then a zero from
    // the hole for the first.
    EXPECT_EQ(values, (std::vector<float>{0.0f, 0.0f, 7.5f, 0.0f}));

    zqx_reader* reader = zqx_reader_open(path.string().c_str(), nullptr);
    ASSERT_NE(reader, nullptr);
    // The same two segments in rising order, which moves 7.5 from the third place to the fourth.
    const std::int32_t cStyle[] = {1, segments};
    std::vector<float> out(4, -1.0f);
    EXPECT_EQ(zqx_reader_read_selection(reader, variables.data(), 1, cStyle, 2, 1, 2, out.data(), out.size()), ZQX_OK);
    EXPECT_EQ(out, (std::vector<float>{0.0f, 0.0f, 0.0f, 7.5f}));
    zqx_reader_close(reader);
  }
}

TEST_F(SelectionRead, CInterfaceLayoutAndRefusalsBeforeAnyWrite) {
  zqx_reader* reader = zqx_reader_open(path().string().c_str(), nullptr);
  ASSERT_NE(reader, nullptr);
  const std::int32_t variables[] = {3, 1};
  // Segment 5 appears twice and the variables run backwards: each place in the lists gets its own
  // element, 2 steps x 2 variables x 3 segments = 12 in all.
  const std::int32_t segments[] = {5, 2999, 5};
  std::vector<float> values(2 * 2 * 3);
  ASSERT_EQ(zqx_reader_read_selection(reader, variables, 2, segments, 3, 9, 2, values.data(), values.size()), ZQX_OK);
  for (std::size_t t = 0; t < 2; ++t)
    for (std::size_t i = 0; i < 2; ++i)
      for (std::size_t j = 0; j < 3; ++j)
        EXPECT_EQ(bitsOf(values[(t * 2 + i) * 3 + j]),
                  bitsOf(fixtureValue(variables[i], segments[j], static_cast<std::int32_t>(9 + t))));

  struct Refusal {
    const char* what;
    std::vector<std::int32_t> variables;
    std::vector<std::int32_t> segments;
    std::int32_t firstStep;
    std::int32_t stepCount;
    // The capacity told to the call, kept apart from the real size of the array so that it can be
    // made too small.
    std::size_t capacity;
    int status;
  };
  // Each row breaks one rule and keeps the others. The last one wants 2 x 2 x 2 = 8 values and
  // offers room for 7.
  const Refusal refusals[] = {
      {"variable 0", {0}, {1}, 1, 1, 1, ZQX_OUT_OF_RANGE},
      {"a variable past the last", {1, Variables + 1}, {1}, 1, 1, 2, ZQX_OUT_OF_RANGE},
      {"a segment past the last", {1}, {1, Segments + 1}, 1, 1, 2, ZQX_OUT_OF_RANGE},
      {"a negative segment", {1}, {-4}, 1, 1, 1, ZQX_OUT_OF_RANGE},
      {"steps past the last", {1}, {1}, Steps, 2, 2, ZQX_OUT_OF_RANGE},
      {"a negative step count", {1}, {1}, 1, -1, 1, ZQX_OUT_OF_RANGE},
      {"an array too small", {1, 2}, {1, 2}, 1, 2, 7, ZQX_BAD_ARGUMENT},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    // Larger than every capacity in the table, so a write past the stated capacity would show as
    // well as one within it.
    std::vector<float> untouched(16, -3.0f);
    EXPECT_EQ(zqx_reader_read_selection(reader, r.variables.data(), r.variables.size(), r.segments.data(),
                                        r.segments.size(), r.firstStep, r.stepCount, untouched.data(), r.capacity),
              r.status);
    EXPECT_EQ(untouched, std::vector<float>(16, -3.0f));
    EXPECT_NE(std::string(zqx_last_error()).find("zqx_reader_read_selection"), std::string::npos);
  }
  float one = 0.0f;
  // A null list with a count of 1 and a null reader are reported as bad arguments, not as numbers
  // out of range.
  EXPECT_EQ(zqx_reader_read_selection(reader, nullptr, 1, segments, 1, 1, 1, &one, 1), ZQX_BAD_ARGUMENT);
  EXPECT_EQ(zqx_reader_read_selection(nullptr, variables, 1, segments, 1, 1, 1, &one, 1), ZQX_BAD_ARGUMENT);
  zqx_reader_close(reader);
}

// A file cut after the open: every block call fails with NaN in every element
// it was to fill, whichever way the planner reads.
TEST(SelectionReadCut, AFailedReadLeavesNaNInEveryElement) {
  TempDir dir;
  const fs::path path = dir / "m.zqx";
  writeFixture(path, Segments, Variables, 4);
  // The open has to come before the cut, while the size still matches the header; only the reads
  // after it are meant to fail.
  zqx_reader* reader = zqx_reader_open(path.string().c_str(), nullptr);
  ASSERT_NE(reader, nullptr);
  // Cut within step 3: steps 1 and 2 would still read whole.
  fs::resize_file(path, 128 + 60 * Variables + 2 * (8 + 4 * std::uint64_t{Segments} * Variables) + 100);
  const std::int32_t variables[] = {1, 3};
  const std::int32_t far[] = {1, 1500, 3000};
  const std::vector<std::int32_t> all = numbers(1, Segments);
  // Generic because it checks floats as well as the doubles of the step times. The arrays start at
  // -1, so a true result means that each element was overwritten.
  auto allNaN = [](const auto& array) {
    for (const auto x : array)
      if (!std::isnan(x)) return false;
    return true;
  };
  // A record is 8 + 4 * 3000 * 3 = 36008 bytes, so the cut leaves two whole records and 100 bytes
  // of the third. The values of steps 1 and 2 could be read, yet they must be NaN too: a caller
  // cannot tell a partly filled array from a full one.
  std::vector<float> values(2 * 3 * 4, -1.0f);
  EXPECT_EQ(zqx_reader_read_selection(reader, variables, 2, far, 3, 1, 4, values.data(), values.size()),
            ZQX_READ_FAILED);
  EXPECT_TRUE(allNaN(values));
  std::vector<float> whole(static_cast<std::size_t>(Segments) * 3 * 4, -1.0f);
  const std::int32_t every[] = {1, 2, 3};
  EXPECT_EQ(zqx_reader_read_selection(reader, every, 3, all.data(), all.size(), 1, 4, whole.data(), whole.size()),
            ZQX_READ_FAILED);
  EXPECT_TRUE(allNaN(whole));
  std::vector<float> block(static_cast<std::size_t>(Segments) * 4, -1.0f);
  EXPECT_EQ(zqx_reader_read_block(reader, 2, 1, Segments, 1, 4, block.data(), block.size()), ZQX_READ_FAILED);
  EXPECT_TRUE(allNaN(block));
  std::vector<float> series(4, -1.0f);
  // The series takes one value per step, and that of step 3 is the last in its record, far behind
  // the cut.
  EXPECT_EQ(zqx_reader_read_series(reader, 3, Segments, 1, 4, series.data(), series.size()), ZQX_READ_FAILED);
  EXPECT_TRUE(allNaN(series));
  std::vector<double> times(4, -1.0);
  // The time of step 3 is within the 100 bytes left, so here it is step 4 that cannot be read; the
  // three times before it must still become NaN.
  EXPECT_EQ(zqx_reader_step_times(reader, 1, 4, times.data(), times.size()), ZQX_READ_FAILED);
  EXPECT_TRUE(allNaN(times));
  std::vector<float> step(static_cast<std::size_t>(Segments) * Variables, -1.0f);
  // Of step 3 the file still has the time and (100 - 8) / 4 = 23 values. They must not show up in
  // front of the NaN for the rest.
  EXPECT_EQ(zqx_reader_read_step(reader, 3, step.data(), step.size()), ZQX_READ_FAILED);
  EXPECT_TRUE(allNaN(step));
  zqx_reader_close(reader);
}

}  // namespace
