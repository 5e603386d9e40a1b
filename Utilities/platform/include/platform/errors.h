// SPDX-License-Identifier: MIT
// The error numbers of every call of the platform layer: 0, a system error
// number, or one of our own codes below. On POSIX systems the system's numbers
// are errno values; on Windows a system error code becomes the errno value of
// the same meaning where one exists (so that every report reads the same), or
// a number of its own above every errno value.
#pragma once

#include <cerrno>
#include <string>

namespace zqx::platform {

// Our own code, below zero so that no system's number meets it: a file ended
// before every byte asked for was read.
inline constexpr int EndOfFile = -1;

// The text of an error number: the system's own for its numbers.
std::string errorText(int error);

// What a report says of an error number, told apart by the situation.
enum class ErrorKind { NotFound, PathNotFound, AccessDenied, InUse, DiskFull, NoReader, Other };
[[nodiscard]] ErrorKind errorKind(int error);

// The error number of the call that just failed; EIO when it left none.
inline int lastError() { return errno != 0 ? errno : EIO; }

// Repeats `call` while it fails (a negative result) with EINTR and `mayRetry()`
// agrees: the signal came before the call did anything. Any other result is
// returned as it is, with errno as the call left it. The one loop of its kind:
// the record writes and reads pass a `mayRetry` that ends the loop on the
// user's interruption, every other call retries every time.
template <typename Call, typename MayRetry>
auto retryInterrupted(Call call, MayRetry mayRetry) {
  for (;;) {
    errno = 0;
    const auto result = call();
    if (result >= 0 || errno != EINTR || !mayRetry()) return result;
  }
}

template <typename Call>
auto retryInterrupted(Call call) {
  return retryInterrupted(call, [] { return true; });
}

}  // namespace zqx::platform
