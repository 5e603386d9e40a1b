// The reader operations that the inventory and the extraction call, in their
// order, through a stand-in reader that logs every call: each value is read
// exactly once, steps outermost, and the step time before each value of the
// first variable (once per step when no segment is selected).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "model/csv-channels.h"
#include "model/extract-series.h"
#include "model/take-inventory.h"
#include "records/channels.h"
#include "scripted-reader.h"
#include "support/run-program.h"

namespace zqx2csv {
namespace {

using zqxtest::scriptedModel;
using Calls = std::vector<std::string>;

// Drives takeInventory and extractSeries against the scripted reader and compares its call log
// with a written list. A test first sets scriptedModel and the configuration, then runs the
// operation, then checks both the log and the values that came back. Channels and scriptedModel
// are global, so they are reset before each test and again before each extraction case. TearDown
// resets the channels before it closes the console descriptor they were given.
class ReaderCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    consoleFd_ = ::open((dir_ / "console.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(consoleFd_, 0);
    resetChannelsForTesting(0, consoleFd_);
    scriptedModel() = {};
  }
  void TearDown() override {
    resetChannelsForTesting();
    ::close(consoleFd_);
  }
  void openVariableFiles(std::int32_t count) {
    for (std::int32_t v = 1; v <= count; ++v)
      openChannel(variableCsvChannel(v), (dir_ / ("v" + std::to_string(v) + ".csv")).string(),
                  OpenStatus::Unknown);
  }

  zqxtest::TempDir dir_;
  int consoleFd_ = -1;
};

TEST_F(ReaderCalls, InventoryInItsOrderWithPresetNames) {
  scriptedModel().variables = 3;
  scriptedModel().steps = 4;
  RunConfig config;
  config.modelFileName = makeNameField("scripted.zqx");
  const ModelInventory inventory = takeInventory(config);

  EXPECT_EQ(scriptedModel().calls,
            (Calls{"Open mode 1 length 180", "ReferenceDate", "SegmentCount", "StepCount", "VariableCount",
                   "StartTime", "EndTime", "Name 1", "Text 1", "Name 2", "Text 2", "Name 3", "Text 3"}));
  EXPECT_EQ(inventory.stepCount, 4);
  EXPECT_EQ(inventory.referenceDayNumber, 2451545);
  EXPECT_EQ(inventory.variableName(3), "Name3                         ");
  // A name the reader leaves alone keeps its preset: 28 blanks, NUL, blank.
  EXPECT_EQ(inventory.variableName(2), std::string(28, ' ') + std::string(1, '\0') + " ");
  // Variable numbers run from 1 to 3 here, so 0 and 4 are the nearest misses on either side.
  for (std::int32_t outside : {0, 4, -1})
    EXPECT_EQ(inventory.variableName(outside), "Variable not in file          ");
}

TEST_F(ReaderCalls, ExtractionReadsEveryValueOnceStepsOutermost) {
  struct Case {
    const char* what;
    std::int32_t steps;
    std::vector<std::int32_t> variables;
    std::vector<std::int32_t> segments;
    Calls calls;
  };
  // Variable 7 is listed first, so its values are the ones preceded by a step time. In the first
  // case each step makes 4 value calls and 2 time calls, which gives 12 calls for 2 steps.
  const Case cases[] = {
      {"two of each", 2, {7, 4}, {3, 5},
       {"Time 1", "Value 7 3 1", "Time 1", "Value 7 5 1", "Value 4 3 1", "Value 4 5 1",
        "Time 2", "Value 7 3 2", "Time 2", "Value 7 5 2", "Value 4 3 2", "Value 4 5 2"}},
      {"no segment", 3, {7, 4}, {}, {"Time 1", "Time 2", "Time 3"}},
      {"no variable", 2, {}, {3, 5}, {}},
      {"no step", 0, {7}, {3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetChannelsForTesting(0, consoleFd_);
    scriptedModel() = {};
    RunConfig config;
    config.variableCount = static_cast<std::int32_t>(c.variables.size());
    config.variableIndices = c.variables;
    config.segmentCount = static_cast<std::int32_t>(c.segments.size());
    config.segmentNumbers = c.segments;
    ModelInventory inventory;
    inventory.stepCount = c.steps;
    openVariableFiles(config.variableCount);

    const ExtractedSeries series = extractSeries(config, inventory);
    EXPECT_EQ(scriptedModel().calls, c.calls);
    ASSERT_EQ(series.stepTimes.size(), static_cast<std::size_t>(c.steps));
    for (std::int32_t t = 1; t <= c.steps; ++t) {
      // Without a variable no step time is read, so stepTimes has its full size but its contents
      // are not checked.
      if (!c.variables.empty()) {
        EXPECT_EQ(series.stepTimes[static_cast<std::size_t>(t - 1)], zqxtest::scriptedStepTime(t));
      }
      // The table is indexed by place in the selection, not by number: at(1, 1, 2) is step 1 of
      // variable 7 in segment 5, so 70501.
      for (std::int32_t v = 1; v <= config.variableCount; ++v)
        for (std::int32_t j = 1; j <= config.segmentCount; ++j)
          EXPECT_EQ(series.segmentSeries.at(t, v, j),
                    zqxtest::scriptedValue(c.variables[static_cast<std::size_t>(v - 1)],
                                           c.segments[static_cast<std::size_t>(j - 1)], t));
    }
  }
}

}  // namespace
}  // namespace zqx2csv
