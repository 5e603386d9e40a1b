// SPDX-License-Identifier: MIT
// The end of the zqx process, with or without the libraries' exit handlers.
#pragma once

namespace zqxtool {

// After a failure that may leave a library's state broken (an HDF5 file the
// netCDF library could not close), the process must end without running the
// libraries' exit handlers: endProcess then flushes the standard streams and
// ends at once.
void skipExitHandlers();
[[noreturn]] void endProcess(int status);

}  // namespace zqxtool
