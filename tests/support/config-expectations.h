// SPDX-License-Identifier: MIT
// Test support for the run configuration: ending the run by an exception, and
// comparing a configuration field by field.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/run-config.h"
#include "records/name-field.h"
#include "run/run-end.h"

namespace zqxtest {

// Thrown in place of ending the process by a run's end made with
// zqx2csv::endByThrowing().
using RunEnded = zqx2csv::RunEnded;

// A configuration as the tests expect it; names as the file names they yield.
struct ExpectedConfig {
  std::string modelFileName{};
  // The counts the run uses: the sizes of the lists.
  std::int32_t variableCount = 0;
  std::vector<std::int32_t> variableIndices{};
  std::int32_t volumeVariableIndex = 0;
  std::int32_t segmentCount = 0;
  std::vector<std::int32_t> segmentNumbers{};
  std::int32_t zoneCount = 0;
  std::vector<std::int32_t> zoneSegmentCounts{};
  std::vector<std::vector<std::int32_t>> zoneSegments{};
  bool csvNamesGiven = false;
  std::vector<std::string> csvFileNames{};
  std::vector<std::string> zoneCsvFileNames{};
  bool percentilesWanted = false;
};

inline std::vector<std::string> fileNames(const std::vector<zqx2csv::NameField>& fields) {
  std::vector<std::string> names;
  for (const auto& field : fields) names.emplace_back(zqx2csv::nameFieldFileName(field));
  return names;
}

inline std::vector<std::int32_t> zoneSizes(const zqx2csv::RunConfig& config) {
  std::vector<std::int32_t> sizes;
  for (const auto& zone : config.zoneSegments) sizes.push_back(static_cast<std::int32_t>(zone.size()));
  return sizes;
}

inline void expectConfig(const zqx2csv::RunConfig& actual, const ExpectedConfig& expected) {
  EXPECT_EQ(zqx2csv::nameFieldFileName(actual.modelFileName), expected.modelFileName);
  EXPECT_EQ(actual.variableCount(), expected.variableCount);
  EXPECT_EQ(actual.variableIndices, expected.variableIndices);
  EXPECT_EQ(actual.volumeVariableIndex, expected.volumeVariableIndex);
  EXPECT_EQ(actual.segmentCount(), expected.segmentCount);
  EXPECT_EQ(actual.segmentNumbers, expected.segmentNumbers);
  EXPECT_EQ(actual.zoneCount(), expected.zoneCount);
  EXPECT_EQ(zoneSizes(actual), expected.zoneSegmentCounts);
  EXPECT_EQ(actual.zoneSegments, expected.zoneSegments);
  EXPECT_EQ(actual.csvNamesGiven, expected.csvNamesGiven);
  EXPECT_EQ(fileNames(actual.csvFileNames), expected.csvFileNames);
  EXPECT_EQ(fileNames(actual.zoneCsvFileNames), expected.zoneCsvFileNames);
  EXPECT_EQ(actual.percentilesWanted, expected.percentilesWanted);
}

// Two configurations that a run would use alike: the same values, and names
// that yield the same file names.
inline void expectSameConfig(const zqx2csv::RunConfig& actual, const zqx2csv::RunConfig& expected) {
  expectConfig(actual, ExpectedConfig{
                           .modelFileName = std::string(zqx2csv::nameFieldFileName(expected.modelFileName)),
                           .variableCount = expected.variableCount(),
                           .variableIndices = expected.variableIndices,
                           .volumeVariableIndex = expected.volumeVariableIndex,
                           .segmentCount = expected.segmentCount(),
                           .segmentNumbers = expected.segmentNumbers,
                           .zoneCount = expected.zoneCount(),
                           .zoneSegmentCounts = zoneSizes(expected),
                           .zoneSegments = expected.zoneSegments,
                           .csvNamesGiven = expected.csvNamesGiven,
                           .csvFileNames = fileNames(expected.csvFileNames),
                           .zoneCsvFileNames = fileNames(expected.zoneCsvFileNames),
                           .percentilesWanted = expected.percentilesWanted,
                       });
}

}  // namespace zqxtest
