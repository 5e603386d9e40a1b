// Obtaining the run configuration: from ZQX2CSV.CTL, from a control file the
// user names, or from the console dialogue.
#pragma once

#include "config/run-config.h"

namespace zqx2csv {

// Fills the run configuration. When ZQX2CSV.CTL opens, it is read. Otherwise
// the user is asked whether to name a control file: yes reads that file (one
// that cannot be opened ends the run after a message, exit status 1), no runs
// the set-up dialogue. The control file stays connected for the rest of the run.
RunConfig acquireRunConfig();

}  // namespace zqx2csv
