// SPDX-License-Identifier: MIT
// The console dialogue that builds a configuration and writes it to a new
// control file for the next run.
#pragma once

#include "config/run-config.h"

namespace zqx2csv {

// Creates ZQX2CSV.CTL as a new file on the control-file channel (an existing
// file ends the run through the error report before anything is asked), then
// asks for every setting on the console and writes each answer to the file as
// soon as it is read, in the control-file format. Returns the configuration
// entered; the control file stays open until the run ends. A run that ends
// before the last answer is written removes the file it created.
RunConfig runSetupDialogue();

}  // namespace zqx2csv
