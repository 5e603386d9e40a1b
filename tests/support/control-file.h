// SPDX-License-Identifier: MIT
// Test support: control files as a user types them by hand, one value a line.
#pragma once

#include <string>
#include <vector>

namespace zqxtest {

struct ControlSpec {
  std::string modelFile = "model.zqx";
  std::vector<int> variables;
  int volumeVariable = 1;
  std::vector<int> segments;
  std::vector<std::vector<int>> zones;
  std::vector<std::string> csvNames;  // empty: no names given (the run writes Var1.csv, ...)
  bool percentiles = false;
};
std::string controlFile(const ControlSpec& spec);

}  // namespace zqxtest
