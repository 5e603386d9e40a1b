// SPDX-License-Identifier: MIT
// The block reads against the one-value path: zqx2csv and the reference run
// (every value read by its own call) on a table of small model files must
// leave every output byte the same: console, standard error, exit status and
// every file they write.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "extraction-fixture.h"
#include "support/program-under-test.h"

namespace zqxtest {
namespace {

// Bit patterns that the arithmetic and the fields treat each in their own way.
constexpr std::uint32_t SpecialBits[] = {
    0x7FC00000u,  // NaN
    0xFFC00000u,  // NaN, sign bit set
    0x7FC01234u,  // NaN with a payload
    0xFF812345u,  // signalling NaN, sign bit set
    0x7F800000u,  // infinity
    0xFF800000u,  // minus infinity
    0x00000001u,  // the smallest subnormal
    0x807FFFFFu,  // the largest negative subnormal
    0x80000000u,  // minus zero
    0x00000000u,  // zero
    0x4E9502F9u,  // 1.25e9: too wide for the field
    0x3E99999Au,  // 0.3
};

// Ordinary values, with a special one at every seventh place.
float mixedValue(int v, int s, int t) {
  const int key = v * 131 + s * 17 + t * 7;
  if (key % 7 == 0) return std::bit_cast<float>(SpecialBits[static_cast<std::size_t>(key / 7) % std::size(SpecialBits)]);
  return static_cast<float>(key % 1000) / 8.0f - 40.0f + static_cast<float>(v);
}

std::vector<double> hourlyTimes(int steps) {
  std::vector<double> times;
  for (int t = 1; t <= steps; ++t) times.push_back(t / 24.0);
  return times;
}

std::vector<std::string> names(int count) {
  std::vector<std::string> result;
  for (int v = 1; v <= count; ++v) result.push_back("V" + std::to_string(v));
  return result;
}

std::vector<std::string> csvNames(std::size_t count) {
  std::vector<std::string> result;
  for (std::size_t i = 1; i <= count; ++i) result.push_back("out" + std::to_string(i) + ".csv");
  return result;
}

// Every file of a directory but the model and the control file, by name.
std::map<std::string, std::string> outputFiles(const std::filesystem::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name != "model.zqx" && name != "ZQX2CSV.CTL") files[name] = readFile(entry.path());
  }
  return files;
}

ControlSpec selection(std::vector<int> variables, int volumeVariable, std::vector<int> segments,
                      std::vector<std::vector<int>> zones, bool percentiles) {
  ControlSpec control;
  control.variables = std::move(variables);
  control.volumeVariable = volumeVariable;
  control.segments = std::move(segments);
  control.zones = std::move(zones);
  control.csvNames = csvNames(control.variables.size());
  control.percentiles = percentiles;
  return control;
}

struct Case {
  const char* what;
  ModelFileSpec model;
  ControlSpec control;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  const auto add = [&all](const char* what, int segments, int variables, int steps, ControlSpec control,
                          std::function<float(int, int, int)> value = mixedValue) {
    ModelFileSpec model;
    model.segmentCount = segments;
    model.names = names(variables);
    model.times = hourlyTimes(steps);
    model.value = std::move(value);
    all.push_back({what, model, control});
  };
  add("special values, repeated and outside numbers, zones", 5, 3, 30,
      selection({2, 3, 7, 2, 0}, 1, {1, 5, 0, 6, 5, 2}, {{1, 2, 2}, {5, 9}, {4}, {3, 0, 1}}, true));
  add("no selected segment", 4, 2, 12, selection({2}, 1, {}, {{1, 4}}, true));
  add("no step", 4, 2, 0, selection({1, 2}, 1, {2, 3}, {{1}}, true));
  add("volume variable outside the file", 3, 2, 8, selection({2}, 9, {1, 2}, {{1, 2}}, true));
  add("volume variable is a selected one", 3, 2, 8, selection({1, 2}, 2, {3}, {{1, 3}, {3}}, false));
  add("NaN volumes of both signs", 4, 2, 10, selection({2}, 1, {1, 2, 3, 4}, {{1, 2, 3, 4}}, true),
      [](int v, int s, int t) {
        if (v == 1 && s == 2) return std::bit_cast<float>(t % 2 == 0 ? 0xFFC00001u : 0x7FC00002u);
        if (v == 2 && s == 3) return std::bit_cast<float>(t % 3 == 0 ? 0x7FC00003u : 0xFF800004u);
        return mixedValue(v, s, t);
      });
  add("rows far apart in long records", 3000, 4, 6,
      selection({4, 1}, 3, {2999, 1, 1500}, {{3000, 1}, {2, 2999}}, true));
  add("many short steps, several blocks", 2, 2, 5000, selection({2, 1}, 1, {2, 1}, {{1, 2}}, true));
  std::vector<int> wide;
  for (int s = 1; s <= 350; ++s) wide.push_back(s);
  add("wide records: several blocks of several pieces each", 350, 8, 400,
      selection({2, 3, 4, 5, 6, 7, 8}, 1, wide, {{1, 350}, {17, 18, 19}}, true));
  std::vector<int> descending;
  for (int s = 300; s >= 1; --s) descending.push_back(s);
  add("more than 200 segments", 300, 2, 4, selection({2}, 1, descending, {{1, 300, 150}}, false));
  add("no variable selected", 3, 2, 5, selection({}, 1, {1}, {{1}}, true));
  return all;
}

TEST(OneValuePathDifferential, EveryOutputByteTheSame) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    TempDir blocks;
    TempDir oneValue;
    for (const TempDir* dir : {&blocks, &oneValue}) {
      writeModelFile(*dir / "model.zqx", c.model);
      writeFile(*dir / "ZQX2CSV.CTL", controlFile(c.control));
    }
    const ProgramResult fromBlocks = runProgram(ZQX2CSV_EXE, {}, blocks.path());
    const ProgramResult fromOneValue = runProgram(ZQX2CSV_REFERENCE_EXE, {}, oneValue.path());
    EXPECT_EQ(fromBlocks.exitStatus, fromOneValue.exitStatus);
    EXPECT_EQ(fromBlocks.out, fromOneValue.out);
    EXPECT_EQ(fromBlocks.err, fromOneValue.err);
    const auto expected = outputFiles(oneValue.path());
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(outputFiles(blocks.path()), expected);
  }
}

}  // namespace
}  // namespace zqxtest
