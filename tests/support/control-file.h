// SPDX-License-Identifier: MIT
// Test support: control files in the two layouts the program reads: as a user
// types one by hand, and as the set-up dialogue writes one.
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

// A selection that makes a run write every kind of output: variables 2 and 3
// of a model of at least three segments and variables, 1 the volume,
// segments 1 and 3, zones {1, 2} and {3}, the CSV files a.csv and b.csv, and
// percentiles (Zone-a.csv, Zone-b.csv and SummaryStats.csv besides).
ControlSpec everyOutputControl();

// One value a line, comment lines of the user's own words, names as typed.
std::string controlFile(const ControlSpec& spec);

// Laid out exactly as the set-up dialogue writes one: free-form comment and
// value records, name lines 180 characters wide with their NUL.
std::string dialogueControlFile(const ControlSpec& spec);

}  // namespace zqxtest
