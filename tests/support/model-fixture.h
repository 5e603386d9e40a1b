// SPDX-License-Identifier: MIT
// Small ZQX fixtures written with the project's writer, and byte-level helpers
// for damaging them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/bit-patterns.h"
#include "support/model-file.h"
#include "zqxread/model-file.h"

namespace zqxtest {

// Value of variable v, segment s, step t in the standard fixture: distinct for
// every triple, exact in 32 bits.
inline float fixtureValue(std::int32_t v, std::int32_t s, std::int32_t t) {
  return static_cast<float>(v * 10000 + s * 100 + t) + 0.25f;
}
inline double fixtureTime(std::int32_t t) { return 0.5 + static_cast<double>(t - 1) / 24.0; }

// The values of step t of the fixture, in the order a writer takes them:
// every segment of variable 1, then of variable 2, ...
inline std::vector<float> fixtureStepValues(std::int32_t segments, std::int32_t variables, std::int32_t t) {
  std::vector<float> values;
  for (std::int32_t v = 1; v <= variables; ++v) {
    for (std::int32_t s = 1; s <= segments; ++s) values.push_back(fixtureValue(v, s, t));
  }
  return values;
}

// The file is valid and holds exactly `steps` steps of the fixture's values.
inline void expectFixtureSteps(const std::filesystem::path& path, std::int32_t steps) {
  zqx::ModelFile file(path);
  ASSERT_EQ(file.stepCount(), steps);
  for (std::int32_t t = 1; t <= steps; ++t) {
    EXPECT_EQ(file.stepTime(t), fixtureTime(t));
    for (std::int32_t v = 1; v <= file.variableCount(); ++v) {
      for (std::int32_t s = 1; s <= file.segmentCount(); ++s) EXPECT_EQ(file.value(v, s, t), fixtureValue(v, s, t));
    }
  }
}

// Writes segments x variables x steps of fixtureValue, names "VAR<v>" and
// descriptions "description <v>", reference date 2001-02-03 04:05:06.
inline void writeFixture(const std::filesystem::path& path, std::int32_t segments, std::int32_t variables,
                         std::int32_t steps) {
  ModelFileSpec spec;
  spec.year = 2001, spec.month = 2, spec.day = 3, spec.hour = 4, spec.minute = 5, spec.second = 6;
  spec.segmentCount = segments;
  spec.names = numberedNames(variables);
  for (std::int32_t v = 1; v <= variables; ++v) spec.descriptions.push_back("description " + std::to_string(v));
  spec.times = stepTimes(steps, fixtureTime);
  spec.value = fixtureValue;
  writeModelFile(path, spec);
}

inline void patchBytes(const std::filesystem::path& path, std::uint64_t offset, const std::vector<unsigned char>& bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<unsigned char> littleEndian32(std::uint32_t value) {
  return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
          static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

inline void appendBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::app);
  file << bytes;
}

}  // namespace zqxtest
