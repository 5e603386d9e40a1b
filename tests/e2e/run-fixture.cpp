// SPDX-License-Identifier: MIT
// End-to-end helpers: see run-fixture.h.
#include "e2e/run-fixture.h"

namespace zqxtest {

std::string consoleLine(const std::string& text) { return " " + text + "\r\n"; }

// The first two lines end in CR LF, the last in LF alone. "WRITE" and 6 give "? WRITE(UNIT=6,..."
// as the last line.
std::string systemErrorReport(const std::string& message, const std::string& operation, int unit) {
  return "? System Error:\r\n? " + message + "\r\n? " + operation + "(UNIT=" + std::to_string(unit) +
         ",...\n";
}

}  // namespace zqxtest
