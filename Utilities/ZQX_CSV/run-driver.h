// SPDX-License-Identifier: MIT
// The job of a run: its phases, once each, in their fixed order.
#pragma once

#include <optional>
#include <string_view>

namespace zqx2csv {

// Writes the banner, obtains the configuration (from `controlFile` when it is
// given, without a prompt), opens the CSV files, reads
// the model file into the variable CSV files, writes the zone files and the
// summary, and ends the run through the orderly stop (or the error report).
[[noreturn]] void runJob(std::optional<std::string_view> controlFile);

}  // namespace zqx2csv
