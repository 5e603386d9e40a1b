// SPDX-License-Identifier: MIT
// Names from a control file or the console on POSIX systems: the bytes as they stand.
#ifndef _WIN32

#include "platform/utf8-names.h"

namespace zqx::platform {

std::string utf8NameFromBytes(std::string_view bytes) { return std::string(bytes); }

}  // namespace zqx::platform

#endif  // !_WIN32
