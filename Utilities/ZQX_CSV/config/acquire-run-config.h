// SPDX-License-Identifier: MIT
// Obtaining the run configuration: from a control file named on the command
// line, from ZQX2CSV.CTL, from a control file the user names, or from the
// console dialogue.
#pragma once

#include <optional>
#include <string_view>

#include "config/run-config.h"

namespace zqx2csv {

// Fills the run configuration. When ZQX2CSV.CTL opens, it is read. Otherwise
// the user is asked whether to name a control file: yes reads that file (one
// that cannot be opened ends the run after a message, exit status 1), no runs
// the set-up dialogue. A control file named on the command line is read like
// one found, without a question, and ends the run like a named one when it
// cannot be opened. The control file stays connected for the rest of the run.
RunConfig acquireRunConfig(std::optional<std::string_view> namedControlFile = std::nullopt);

}  // namespace zqx2csv
