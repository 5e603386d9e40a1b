// SPDX-License-Identifier: MIT
// End-to-end helpers for the fault and acceptance tests: whole control files
// as the set-up dialogue writes them, console records, and the system-error
// report (the banner, name lines and the run-time report are in
// support/config-text.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/config-text.h"

namespace zqxtest {

struct ControlSettings {
  std::string modelFileName = "model.zqx";
  std::vector<std::int32_t> variables;
  std::int32_t volumeVariable = 1;
  std::vector<std::int32_t> segments;
  std::vector<std::vector<std::int32_t>> zones;
  std::optional<std::vector<std::string>> csvFileNames;  // nothing: flag 0, default names
  char percentileAnswer = 'N';
};

// A control file laid out exactly as the set-up dialogue writes one: free-form
// comment and value records, name lines 180 characters wide with their NUL.
std::string controlFileText(const ControlSettings& settings);

// The report of a failure that the operating system gave, on standard error.
std::string systemErrorReport(const std::string& message, const std::string& operation, int unit);

// One free-form console record holding the given text.
std::string consoleLine(const std::string& text);

}  // namespace zqxtest
