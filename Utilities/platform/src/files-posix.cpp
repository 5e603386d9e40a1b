// SPDX-License-Identifier: MIT
// File calls of POSIX systems that no other system has: permission bits and
// read-ahead advice.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/files.h"

namespace zqx::platform {

int copyPermissions(int fd, const FileStatus& like) {
  if (retryInterrupted([&] { return ::fchmod(fd, static_cast<mode_t>(like.permissions)); }) != 0) return lastError();
  return 0;
}

void adviseSequentialReading(int fd) noexcept {
#ifdef POSIX_FADV_SEQUENTIAL
  if (fd >= 0) (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#else
  (void)fd;
#endif
}

}  // namespace zqx::platform

#endif  // _WIN32
