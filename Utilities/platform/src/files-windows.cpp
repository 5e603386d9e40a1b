// SPDX-License-Identifier: MIT
// What Windows does for the calls of POSIX systems alone: nothing.
#ifdef _WIN32

#include "platform/files.h"

namespace zqx::platform {

// Windows keeps a read-only attribute, not permission bits.
int copyPermissions(int, const FileStatus&) { return 0; }

void adviseSequentialReading(int) noexcept {}

}  // namespace zqx::platform

#endif  // _WIN32
