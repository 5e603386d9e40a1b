// Zone averages: reading order and single-precision arithmetic, with a fake
// reader standing in for the model output.
#include "stats/zone-averaging.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace zqx2csv {
namespace {

constexpr std::int32_t VolumeVariable = 9;
constexpr std::uint32_t MinusNan = 0xFFC00000u;

// Model values by (variable, segment, step); every read is recorded.
struct FakeModel {
  std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, float> values;
  std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>> reads;

  void set(std::int32_t variable, std::int32_t segment, std::int32_t step, float value) {
    values[{variable, segment, step}] = value;
  }
  ModelValueReader reader() {
    return [this](std::int32_t variable, std::int32_t segment, std::int32_t step) {
      reads.emplace_back(variable, segment, step);
      const auto found = values.find({variable, segment, step});
      return found == values.end() ? 0.0f : found->second;
    };
  }
};

RunConfig zoneConfig(std::vector<std::int32_t> variables,
                     std::vector<std::vector<std::int32_t>> zones) {
  RunConfig config;
  config.variableCount = static_cast<std::int32_t>(variables.size());
  config.variableIndices = std::move(variables);
  config.volumeVariableIndex = VolumeVariable;
  config.zoneCount = static_cast<std::int32_t>(zones.size());
  for (const auto& zone : zones) config.zoneSegmentCounts.push_back(static_cast<std::int32_t>(zone.size()));
  config.zoneSegments = std::move(zones);
  return config;
}

TEST(ZoneAveraging, ReadsValueThenVolumeStepsOuterThenVariablesZonesAndListedSegments) {
  FakeModel model;
  const RunConfig config = zoneConfig({4, 2}, {{7, 3}, {3}});
  computeZoneSeries(config, 2, model.reader());
  std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>> expected;
  for (std::int32_t t : {1, 2}) {
    for (std::int32_t variable : {4, 2}) {
      for (std::int32_t segment : {7, 3, 3}) {  // zone 1 lists 7 and 3, zone 2 lists 3
        expected.emplace_back(variable, segment, t);
        expected.emplace_back(VolumeVariable, segment, t);
      }
    }
  }
  EXPECT_EQ(model.reads, expected);
}

TEST(ZoneAveraging, WeightedAveragesInSinglePrecision) {
  FakeModel model;
  // Step 1: segment 1 has value 1 and volume 1, segment 2 value 4 and volume 1.
  model.set(1, 1, 1, 1.0f);
  model.set(VolumeVariable, 1, 1, 1.0f);
  model.set(1, 2, 1, 4.0f);
  model.set(VolumeVariable, 2, 1, 1.0f);
  // Segment 3: a value whose product with its volume rounds, so the one-segment
  // average differs from the value in the last bit.
  const float value3 = std::bit_cast<float>(0x406CCCCDu);  // 3.7
  const float volume3 = std::bit_cast<float>(0x3E99999Au);  // 0.3
  model.set(1, 3, 1, value3);
  model.set(VolumeVariable, 3, 1, volume3);
  // Segments 4, 5, 6: volumes 2^24, 1, 1 and values 0, 1, 1. Summed in list
  // order in single precision the volume sum stays 2^24.
  model.set(VolumeVariable, 4, 1, 0x1p24f);
  model.set(1, 5, 1, 1.0f);
  model.set(VolumeVariable, 5, 1, 1.0f);
  model.set(1, 6, 1, 1.0f);
  model.set(VolumeVariable, 6, 1, 1.0f);
  // Segments 8 and 9 have volume 0 (the fake's default).
  model.set(1, 8, 1, 5.0f);

  const RunConfig config = zoneConfig({1}, {{1, 2}, {1, 1, 2}, {3}, {4, 5, 6}, {8, 9}, {}, {2, 8}});
  const SeriesTable zones = computeZoneSeries(config, 1, model.reader());
  ASSERT_EQ(zones.places(), 7);

  EXPECT_EQ(zones.at(1, 1, 1), 2.5f);
  EXPECT_EQ(zones.at(1, 1, 2), 2.0f) << "a segment listed twice counts twice";
  EXPECT_EQ(std::bit_cast<std::uint32_t>(zones.at(1, 1, 3)), 0x406CCCCCu)
      << "the product is rounded to single precision before the division";
  EXPECT_EQ(zones.at(1, 1, 4), 0x1p-23f) << "no wider intermediate in the sums";
  EXPECT_EQ(std::bit_cast<std::uint32_t>(zones.at(1, 1, 5)), MinusNan) << "volumes all 0: 0/0";
  EXPECT_EQ(std::bit_cast<std::uint32_t>(zones.at(1, 1, 6)), MinusNan) << "a zone without segments";
  EXPECT_EQ(zones.at(1, 1, 7), 4.0f) << "a zero-volume segment adds nothing";
}

TEST(ZoneAveraging, ZeroVolumeSumWithWeightGivesInfinity) {
  FakeModel model;
  model.set(1, 1, 1, 1.0f);
  model.set(VolumeVariable, 1, 1, 1.0f);
  model.set(VolumeVariable, 2, 1, -1.0f);
  const SeriesTable zones = computeZoneSeries(zoneConfig({1}, {{1, 2}}), 1, model.reader());
  EXPECT_EQ(zones.at(1, 1, 1), INFINITY);
}

TEST(ZoneAveraging, NoStepsReadsNothing) {
  FakeModel model;
  const SeriesTable zones = computeZoneSeries(zoneConfig({1, 2}, {{1}, {2}}), 0, model.reader());
  EXPECT_EQ(zones.values().size(), 0u);
  EXPECT_TRUE(model.reads.empty());
}

}  // namespace
}  // namespace zqx2csv
