// SPDX-License-Identifier: MIT
// The one place where a system call interrupted by a signal is repeated, for
// the library's and the program's POSIX calls alike.
#pragma once

#include <cerrno>

namespace zqx::system {

// Repeats `call` while it fails (a negative result) with EINTR: the signal
// came before the call did anything. Any other result is returned as it is,
// with errno as the call left it.
template <typename Call>
auto retryInterrupted(Call call) {
  for (;;) {
    errno = 0;
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// The error number of the call that just failed; EIO when it left none.
inline int lastError() { return errno != 0 ? errno : EIO; }

}  // namespace zqx::system
