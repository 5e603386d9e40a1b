// SPDX-License-Identifier: MIT
// Acceptance: the README's flows as a new user runs them, checked byte for
// byte against the expected files in tests/acceptance/expected/. Those files
// are the program's interface: they change only by a deliberate
// `scripts/regenerate-acceptance BUILD` (ZQX_REGENERATE=1), and every change
// to them is reviewed.
//
//  1. `zqx import` builds a model file from a CSV table; `zqx info` lists its
//     variables, and the variable numbers are taken from that listing.
//  2. The first run has no control file: the user declines to name one and
//     answers the prompts; the run writes ZQX2CSV.CTL and every output.
//  3. The second run finds ZQX2CSV.CTL, asks nothing, and writes the same files.
//  4. A hand-written control file under another name is named at the prompt;
//     it gives no CSV file names, so the default names are used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run-program.h"
#include "support/program-under-test.h"

namespace zqxtest {
namespace {

namespace fs = std::filesystem;

const fs::path AcceptanceDir = fs::path(ZQX_SOURCE_DIR) / "tests" / "acceptance";

bool regenerating() {
  const char* value = std::getenv("ZQX_REGENERATE");
  return value != nullptr && std::string(value) == "1";
}

// Every regular file of the directory except the inputs, by name.
std::map<std::string, std::string> outputsOf(const fs::path& dir, const std::vector<std::string>& inputs) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || std::find(inputs.begin(), inputs.end(), name) != inputs.end()) continue;
    files[name] = readFile(entry.path());
  }
  return files;
}

// Where two texts first differ, as line number and the two lines.
std::string firstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream e(expected), a(actual);
  std::string el, al;
  for (int line = 1;; ++line) {
    const bool he = static_cast<bool>(std::getline(e, el));
    const bool ha = static_cast<bool>(std::getline(a, al));
    if (!he && !ha) return "same lines; the bytes differ (line ends?)";
    if (he != ha || el != al)
      return "line " + std::to_string(line) + "\n  expected: [" + (he ? el : "<end>") + "]\n  actual:   [" +
             (ha ? al : "<end>") + "]";
  }
}

// Compares the files with tests/acceptance/expected/<flow>/, or rewrites that
// folder with them when regenerating.
void checkAgainstExpected(const std::string& flow, const std::map<std::string, std::string>& actual) {
  const fs::path expectedDir = AcceptanceDir / "expected" / flow;
  if (regenerating()) {
    fs::remove_all(expectedDir);
    fs::create_directories(expectedDir);
    for (const auto& [name, bytes] : actual) writeFile(expectedDir / name, bytes);
    std::cout << "regenerated " << expectedDir << "\n";
    return;
  }
  ASSERT_TRUE(fs::is_directory(expectedDir)) << expectedDir;
  std::map<std::string, std::string> expected;
  for (const auto& entry : fs::directory_iterator(expectedDir))
    expected[entry.path().filename().string()] = readFile(entry.path());

  std::vector<std::string> expectedNames, actualNames;
  for (const auto& [name, bytes] : expected) expectedNames.push_back(name);
  for (const auto& [name, bytes] : actual) actualNames.push_back(name);
  EXPECT_EQ(actualNames, expectedNames) << "the files written differ from " << expectedDir;
  for (const auto& [name, bytes] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end()) continue;
    EXPECT_TRUE(found->second == bytes) << flow << "/" << name << ": " << firstDifference(bytes, found->second);
  }
}

// The variable numbers of a `zqx info` listing, by name.
std::map<std::string, int> variableNumbers(const std::string& info) {
  std::map<std::string, int> numbers;
  std::istringstream lines(info);
  std::string line;
  bool inTable = false;
  while (std::getline(lines, line)) {
    if (line.starts_with("Index")) {
      inTable = true;
      continue;
    }
    if (!inTable || line.size() < 7) continue;
    std::string name = line.substr(7, 30);
    name.erase(name.find_last_not_of(' ') + 1);
    numbers[name] = std::stoi(line.substr(0, 5));
  }
  return numbers;
}

class ReadmeFlows : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(AcceptanceDir / "harbour.csv", dir_ / "harbour.csv");
    const ProgramResult imported = runProgram(
        ZQX_TOOL_EXE, {"import", "harbour.csv", "-o", "harbour.zqx", "--reference-date", "2000-02-28"}, dir_.path());
    ASSERT_EQ(imported.exitStatus, 0) << imported.err;
    info_ = runProgram(ZQX_TOOL_EXE, {"info", "harbour.zqx"}, dir_.path());
    ASSERT_EQ(info_.exitStatus, 0) << info_.err;
  }

  TempDir dir_;
  ProgramResult info_;
};

TEST_F(ReadmeFlows, DialogueThenFoundControlFile) {
  const std::map<std::string, int> number = variableNumbers(info_.out);
  ASSERT_EQ(number.size(), 3u) << info_.out;
  const auto n = [&](const char* name) { return std::to_string(number.at(name)); };

  // Salinity and oxygen at segments 1, 3 and 4; zones {1, 2} and {3, 4}
  // weighted by the volume; percentiles wanted.
  const std::vector<std::string> answers = {
      "N", "harbour.zqx", "2", n("SALINITY"), n("DO"), n("VOLUME"), "3", "1", "3", "4",
      "2", "2", "1", "2", "2", "3", "4", "salinity.csv", "oxygen.csv", "Y"};
  std::string input;
  for (const auto& answer : answers) input += answer + "\n";

  const ProgramResult first = runProgram(ZQX2CSV_EXE, {}, dir_.path(), input);
  ASSERT_EQ(first.exitStatus, 0) << first.err;
  EXPECT_EQ(first.err, "");
  std::map<std::string, std::string> written = outputsOf(dir_.path(), {"harbour.csv", "harbour.zqx"});
  written["console.txt"] = first.out;
  written["info.txt"] = info_.out;
  checkAgainstExpected("dialogue", written);

  // The next run finds the control file: no input, the same files.
  for (const auto& [name, bytes] : written) {
    if (name != "console.txt" && name != "info.txt" && name != "ZQX2CSV.CTL") fs::remove(dir_ / name);
  }
  const ProgramResult second = runProgram(ZQX2CSV_EXE, {}, dir_.path());
  ASSERT_EQ(second.exitStatus, 0) << second.err;
  EXPECT_EQ(second.err, "");
  std::map<std::string, std::string> again = outputsOf(dir_.path(), {"harbour.csv", "harbour.zqx"});
  for (const auto& [name, bytes] : written) {
    if (name == "console.txt" || name == "info.txt") continue;
    EXPECT_TRUE(again[name] == bytes) << name << " differs between the dialogue run and the found run";
  }
  checkAgainstExpected("found", {{"console.txt", second.out}});
}

TEST_F(ReadmeFlows, NamedControlFileWithDefaultNames) {
  fs::copy_file(AcceptanceDir / "harbour.ctl", dir_ / "harbour.ctl");
  const ProgramResult run = runProgram(ZQX2CSV_EXE, {}, dir_.path(), "Y\nharbour.ctl\n");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::map<std::string, std::string> written =
      outputsOf(dir_.path(), {"harbour.csv", "harbour.zqx", "harbour.ctl"});
  written["console.txt"] = run.out;
  checkAgainstExpected("named", written);
  EXPECT_EQ(readFile(dir_ / "harbour.ctl"), readFile(AcceptanceDir / "harbour.ctl"));
}

}  // namespace
}  // namespace zqxtest
