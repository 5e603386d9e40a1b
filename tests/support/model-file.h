// SPDX-License-Identifier: MIT
// Test support: model files written with the project's writer from a small
// description of their contents.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zqxtest {

struct ModelFileSpec {
  std::int32_t year = 2000, month = 1, day = 1;  // reference date
  std::int32_t hour = 0, minute = 0, second = 0;
  std::int32_t segmentCount = 1;
  std::vector<std::string> names;         // one per variable, at most 30 bytes each
  std::vector<std::string> descriptions;  // one per variable; none given: "description" for each
  std::vector<double> times;              // one per step
  // The value of variable v at segment s in step t, all counted from 1.
  std::function<float(int v, int s, int t)> value = [](int, int, int) { return 0.0f; };
};
void writeModelFile(const std::filesystem::path& file, const ModelFileSpec& spec);

// The names "VAR1" ... "VAR<count>".
std::vector<std::string> numberedNames(std::int32_t count);

// The times of `count` steps: time(t) for t = 1 ... count; by default 0, 1, 2, ...
std::vector<double> stepTimes(std::int32_t count,
                              const std::function<double(std::int32_t)>& time = [](std::int32_t t) {
                                return static_cast<double>(t - 1);
                              });

}  // namespace zqxtest
