// SPDX-License-Identifier: MIT
// Test support: the error report a failed run writes on standard error, byte
// for byte. A header line, the message, and the statement that failed with its
// unit, each behind "? "; the first two lines end in CR LF, the last in LF
// alone. The reporter's own tests (records/io-error-test.cpp and
// run/run-end-test.cpp) spell these bytes out instead of building them here,
// so a slip in this file cannot hide the same slip in the reporter.
#pragma once

#include <string>
#include <string_view>

namespace zqxtest {

inline constexpr std::string_view RuntimeErrorHeader = "ZQX2CSV Runtime Error:";
inline constexpr std::string_view SystemErrorHeader = "System Error:";

// The report's last line without its "? ": "READ(UNIT=5,...", or
// "WRITE(UNIT=INTERNAL,..." for a record in memory.
inline std::string failedStatement(std::string_view operation, std::string_view unit) {
  return std::string(operation) + "(UNIT=" + std::string(unit) + ",...";
}
inline std::string failedStatement(std::string_view operation, int unit) {
  return failedStatement(operation, std::to_string(unit));
}

// The whole report under the given header line.
inline std::string errorReport(std::string_view header, std::string_view message, std::string_view statement) {
  return "? " + std::string(header) + "\r\n? " + std::string(message) + "\r\n? " + std::string(statement) + "\n";
}

// A failure of the run's own rules ("ZQX2CSV Runtime Error:").
inline std::string runtimeErrorReport(std::string_view message, std::string_view statement) {
  return errorReport(RuntimeErrorHeader, message, statement);
}
inline std::string runtimeErrorReport(std::string_view message, std::string_view operation, int unit) {
  return runtimeErrorReport(message, failedStatement(operation, unit));
}

// The report of a refused table, which names no statement: two lines, both
// ending in CR LF.
inline std::string runtimeErrorReport(std::string_view message) {
  return "? " + std::string(RuntimeErrorHeader) + "\r\n? " + std::string(message) + "\r\n";
}

// A failure the operating system gave ("System Error:"), with its text.
inline std::string systemErrorReport(std::string_view message, std::string_view statement) {
  return errorReport(SystemErrorHeader, message, statement);
}
inline std::string systemErrorReport(std::string_view message, std::string_view operation, int unit) {
  return systemErrorReport(message, failedStatement(operation, unit));
}

}  // namespace zqxtest
