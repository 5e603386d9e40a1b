// SPDX-License-Identifier: MIT
// Zone averages of one step: single-precision arithmetic over rows of values
// and volumes, NaN for numbers outside the rows.
#include "model/zone-averaging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "support/bit-patterns.h"

namespace zqx2csv {
namespace {

constexpr std::int32_t VolumeVariable = 9;
constexpr std::uint32_t MinusNan = 0xFFC00000u;
constexpr std::uint32_t PlusNan = 0x7FC00000u;

using zqxtest::bitsOf;

RunConfig zoneConfig(std::vector<std::vector<std::int32_t>> zones) {
  RunConfig config;
  config.variableIndices = {1};
  config.volumeVariableIndex = VolumeVariable;
  config.zoneSegments = std::move(zones);
  return config;
}

// The averages of one step for rows of values and volumes of segments 1..n.
std::vector<float> averages(const RunConfig& config, const std::vector<float>* values,
                            const std::vector<float>* volumes, std::int32_t lastSegment) {
  std::vector<std::int32_t> rowSegments(static_cast<std::size_t>(std::max(lastSegment, 0)));
  for (std::size_t k = 0; k < rowSegments.size(); ++k) rowSegments[k] = static_cast<std::int32_t>(k + 1);
  ZoneAverager averager(config, rowSegments);
  averager.takeVolumes(volumes != nullptr ? volumes->data() : nullptr);
  std::vector<float> result(static_cast<std::size_t>(averager.zones()));
  averager.average(values != nullptr ? values->data() : nullptr, result);
  return result;
}

TEST(ZoneAveraging, WeightedAveragesInSinglePrecision) {
  // Segment 3: a value whose product with its volume rounds, so the one-segment
  // average differs from the value in the last bit. Segments 4, 5, 6: volumes
  // 2^24, 1, 1 and values 0, 1, 1; summed in list order in single precision
  // the volume sum stays 2^24. Segments 8 and 9 have volume 0.
  const std::vector<float> values{1.0f, 4.0f, std::bit_cast<float>(0x406CCCCDu), 0.0f, 1.0f, 1.0f, 0.0f, 5.0f, 0.0f};
  const std::vector<float> volumes{1.0f, 1.0f, std::bit_cast<float>(0x3E99999Au), 0x1p24f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
  const RunConfig config = zoneConfig({{1, 2}, {1, 1, 2}, {3}, {4, 5, 6}, {8, 9}, {}, {2, 8}});
  const std::vector<float> zones = averages(config, &values, &volumes, 9);
  ASSERT_EQ(zones.size(), 7u);

  EXPECT_EQ(zones[0], 2.5f);
  EXPECT_EQ(zones[1], 2.0f) << "a segment listed twice counts twice";
  EXPECT_EQ(bitsOf(zones[2]), 0x406CCCCCu) << "the product is rounded to single precision before the division";
  EXPECT_EQ(zones[3], 0x1p-23f) << "no wider intermediate in the sums";
  EXPECT_EQ(bitsOf(zones[4]), MinusNan) << "volumes all 0: 0/0";
  EXPECT_EQ(bitsOf(zones[5]), MinusNan) << "a zone without segments";
  EXPECT_EQ(zones[6], 4.0f) << "a zero-volume segment adds nothing";
}

TEST(ZoneAveraging, ZeroVolumeSumWithWeightGivesInfinity) {
  const std::vector<float> values{1.0f, 0.0f};
  const std::vector<float> volumes{1.0f, -1.0f};
  EXPECT_EQ(averages(zoneConfig({{1, 2}}), &values, &volumes, 2)[0], INFINITY);
}

TEST(ZoneAveraging, NumbersOutsideTheFileAndNanOperands) {
  const float minusNan = std::bit_cast<float>(MinusNan);
  const float plusNanPayload = std::bit_cast<float>(0x7FC00005u);
  struct Case {
    const char* what;
    std::vector<std::vector<std::int32_t>> zones;
    std::vector<float> values, volumes;
    bool valuesHeld, volumesHeld;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"segment outside the row", {{1, 3}}, {1.0f, 1.0f}, {1.0f, 1.0f}, true, true, PlusNan},
      {"segment 0", {{0}}, {1.0f}, {1.0f}, true, true, PlusNan},
      {"variable not in the file", {{1}}, {1.0f}, {1.0f}, false, true, PlusNan},
      {"volume not in the file", {{1}}, {1.0f}, {1.0f}, true, false, PlusNan},
      // The volume sum gets the first NaN volume; the weighted sum the first
      // NaN product, whose value is taken before its volume.
      {"value NaN then volume NaN", {{1, 2}}, {minusNan, 1.0f}, {1.0f, plusNanPayload}, true, true, MinusNan},
      {"volume NaN then value NaN", {{1, 2}}, {1.0f, minusNan}, {plusNanPayload, 1.0f}, true, true, 0x7FC00005u},
      {"both NaN in one segment", {{1}}, {minusNan}, {plusNanPayload}, true, true, MinusNan},
      {"both NaN, the other way", {{1}}, {plusNanPayload}, {minusNan}, true, true, 0x7FC00005u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> zones = averages(zoneConfig(c.zones), c.valuesHeld ? &c.values : nullptr,
                                              c.volumesHeld ? &c.volumes : nullptr,
                                              static_cast<std::int32_t>(c.values.size()));
    EXPECT_EQ(bitsOf(zones[0]), c.expected);
  }
}

TEST(ZoneAveraging, RowsTakenTogetherGiveTheAveragesOfEachRowAlone) {
  // Seven rows: the first four go through the four-at-once sums, the rest one
  // by one; a row the file does not hold (null) among the first four sends
  // every row one by one. NaNs of both signs and a segment outside the row
  // (10) test that every sum keeps its own operand order.
  const float minusNan = std::bit_cast<float>(MinusNan);
  const float plusNanPayload = std::bit_cast<float>(0x7FC00005u);
  const RunConfig config = zoneConfig({{1, 2, 3}, {4, 4, 5}, {6, 10}, {}, {9, 8, 7}});
  std::vector<std::int32_t> rowSegments{1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<float> volumes{1.5f, 0.25f, plusNanPayload, 3.0f, 0.0f, 1.0f, 7.0f, 0x1p24f, 1.0f};
  std::vector<std::vector<float>> values;
  for (int r = 0; r < 7; ++r) {
    std::vector<float> row;
    for (int k = 0; k < 9; ++k) row.push_back(static_cast<float>((r + 1) * (k + 3)) / 7.0f);
    values.push_back(row);
  }
  values[1][0] = minusNan;
  values[2][6] = plusNanPayload;
  values[5][3] = minusNan;
  for (const bool withMissingRow : {false, true}) {
    SCOPED_TRACE(withMissingRow ? "a row not held" : "every row held");
    std::vector<const float*> rows;
    for (const auto& row : values) rows.push_back(row.data());
    if (withMissingRow) rows[2] = nullptr;
    ZoneAverager averager(config, rowSegments);
    averager.takeVolumes(volumes.data());
    const auto zones = static_cast<std::size_t>(averager.zones());
    std::vector<float> together(rows.size() * zones);
    averager.average(rows, together);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      std::vector<float> alone(zones);
      averager.average(rows[r], alone);
      for (std::size_t z = 0; z < zones; ++z)
        EXPECT_EQ(bitsOf(together[r * zones + z]), bitsOf(alone[z])) << "row " << r << ", zone " << z;
    }
  }
}

}  // namespace
}  // namespace zqx2csv
