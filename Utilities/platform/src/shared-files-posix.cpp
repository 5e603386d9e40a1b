// SPDX-License-Identifier: MIT
// Files shared with other processes on POSIX systems.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/shared-files.h"

namespace zqx::platform {

namespace {

// An open-file-description lock: it belongs to this descriptor alone, is not
// dropped when a library closes another descriptor of the file, and does not
// meet the whole-file locks (flock) that tryLock, the ZQX writer and HDF5 take.
bool lockWhole(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return retryInterrupted([&] { return ::fcntl(fd, F_OFD_SETLK, &lock); }) == 0;
}

}  // namespace

int createHeldFile(const std::filesystem::path& path) {
  const int fd =
      retryInterrupted([&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666); });
  if (fd < 0) return -1;
  if (!lockWhole(fd)) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int holdFile(int fd) { return lockWhole(fd) ? 0 : lastError(); }

bool removeIfAbandoned(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat opened {};
  bool gone = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
  if (gone) gone = retryInterrupted([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0 && lockWhole(fd);
  // Removed while the locks are held, and only if the name is still this file.
  struct stat named {};
  gone = gone && ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
         ::unlink(path.c_str()) == 0;
  ::close(fd);
  return gone;
}

std::filesystem::path createTemporaryFile(std::string_view prefix, int& error) {
  error = 0;
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  const int fd = retryInterrupted([&] { return ::mkstemp(pattern.data()); });
  if (fd < 0) {
    error = lastError();
    return {};
  }
  ::close(fd);
  return pattern;
}

int openFifoForWriting(const char* path, int& fd) {
  // Without a reader the open fails at once (ENXIO) instead of waiting; the
  // writes that follow wait for the reader as usual.
  fd = retryInterrupted([&] { return ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); });
  if (fd < 0) return lastError();
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    const int error = lastError();
    (void)::close(fd);
    fd = -1;
    return error;
  }
  return 0;
}

int renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A second name, then the first removed: unlike a rename, the link is refused when the name is taken.
  if (retryInterrupted([&] { return ::link(from.c_str(), to.c_str()); }) != 0) return lastError();
  (void)removeFile(from);
  return 0;
}

bool realUserMayWrite(const std::filesystem::path& path, bool isFolder) {
  return ::access(path.c_str(), isFolder ? W_OK | X_OK : W_OK) == 0;
}

}  // namespace zqx::platform

#endif  // _WIN32
