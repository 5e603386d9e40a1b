// SPDX-License-Identifier: MIT
// The arguments, the standard streams and C streams on POSIX systems.
#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/console.h"
#include "platform/errors.h"

namespace zqx::platform {

// Wraps POSIX calls so that most interrupted ones are repeated and failures reach the caller as
// false or null. prepareStandardStreams must run before output for a closed pipe to give EPIPE
// instead of ending the process.
std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void prepareStandardStreams() noexcept { std::signal(SIGPIPE, SIG_IGN); }

bool writeToStandardError(std::string_view bytes) noexcept {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        retryInterrupted([&] { return ::write(STDERR_FILENO, bytes.data() + done, bytes.size() - done); });
    // Zero counts as failure too, since repeating it might never end.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool standardErrorIsTerminal() noexcept { return ::isatty(STDERR_FILENO) == 1; }

// Poll's zero timeout returns at once: 0 means no room, while 1 or a failure's -1 gives true.
bool writableWithoutWaiting(int fd) noexcept {
  pollfd target{fd, POLLOUT, 0};
  // An error or a closed reader is for the write itself to report.
  return retryInterrupted([&] { return ::poll(&target, 1, 0); }) != 0;
}

std::FILE* openStream(const std::filesystem::path& path, const char* mode) {
  std::FILE* stream = nullptr;
  (void)retryInterrupted([&] {
    stream = std::fopen(path.c_str(), mode);
    // Turns fopen's null into the -1 that retryInterrupted expects.
    return stream != nullptr ? 0 : -1;
  });
  return stream;
}

std::FILE* openStreamOnCopy(int fd, const char* mode) {
  // The stream owns this copy, so fclose leaves the caller's fd open; both share one file offset.
  const int copy = retryInterrupted([&] { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); });
  if (copy < 0) return nullptr;
  std::FILE* stream = ::fdopen(copy, mode);
  if (stream == nullptr) {
    const int error = errno;
    ::close(copy);
    errno = error;
  }
  return stream;
}

}  // namespace zqx::platform

#endif  // _WIN32
