// SPDX-License-Identifier: MIT
// The end of a run whose model file cannot be read any more.
#pragma once

#include "records/channel-units.h"
#include "zqxread/model-file.h"

namespace zqx2csv {

// Ends the run with the system error report (operation READ on the model
// file's unit), exit status 255, every record completed so far on disk. A
// failed read reports the system's text for its error; a file cut shorter
// than its counts, or replaced, since it was opened reports an I/O error.
[[noreturn]] void raiseModelReadError(const zqx::ReadError& error);

}  // namespace zqx2csv
