// SPDX-License-Identifier: MIT
// The job of a run: its phases, once each, in their fixed order.
#pragma once

namespace zqx2csv {

// Writes the banner, obtains the configuration, opens the CSV files, reads
// the model file into the variable CSV files, writes the zone files and the
// summary, and ends the run through the orderly stop (or the error report).
[[noreturn]] void runJob();

}  // namespace zqx2csv
