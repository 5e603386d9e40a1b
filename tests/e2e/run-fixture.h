// SPDX-License-Identifier: MIT
// End-to-end helpers for the fault and acceptance tests: console records and
// the system-error report (the banner, name lines and the run-time report are in
// support/config-text.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/config-text.h"
#include "support/control-file.h"

namespace zqxtest {

// The report of a failure that the operating system gave, on standard error.
std::string systemErrorReport(const std::string& message, const std::string& operation, int unit);

// One free-form console record holding the given text.
std::string consoleLine(const std::string& text);

}  // namespace zqxtest
