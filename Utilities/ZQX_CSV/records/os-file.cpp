// The operating-system calls of the channels.
#include "records/os-file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zqx2csv::os {

namespace {

int systemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t systemRead(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }
ssize_t systemWrite(int fd, const void* buffer, std::size_t size) { return ::write(fd, buffer, size); }
off_t systemSeek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int systemTruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int systemFileStatus(int fd, struct stat* status) { return ::fstat(fd, status); }
int systemPathStatus(const char* path, struct stat* status) { return ::stat(path, status); }
int systemClose(int fd) { return ::close(fd); }

constexpr FileCalls SystemCalls = {systemOpen,     systemRead,       systemWrite,      systemSeek,
                                   systemTruncate, systemFileStatus, systemPathStatus, systemClose};

FileCalls currentCalls = SystemCalls;

int lastError() { return errno != 0 ? errno : EIO; }

}  // namespace

const FileCalls& fileCalls() { return currentCalls; }
const FileCalls& systemFileCalls() { return SystemCalls; }
void setFileCalls(const FileCalls& calls) { currentCalls = calls; }

int openFile(const char* path, int flags, mode_t mode, int& fd) {
  for (;;) {
    errno = 0;
    fd = currentCalls.open(path, flags | O_CLOEXEC, mode);
    if (fd >= 0) return 0;
    if (errno != EINTR) return lastError();
  }
}

int writeAll(int fd, std::string_view bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    errno = 0;
    const ssize_t n = currentCalls.write(fd, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n == 0) {
      return ENOSPC;
    } else if (errno != EINTR) {
      return lastError();
    }
  }
  return 0;
}

int readSome(int fd, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  for (;;) {
    errno = 0;
    const ssize_t n = currentCalls.read(fd, buffer, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return lastError();
  }
}

int closeFile(int fd) {
  errno = 0;
  // A close interrupted by a signal has still released the descriptor: no retry.
  if (currentCalls.close(fd) == 0 || errno == EINTR) return 0;
  return lastError();
}

int truncateFile(int fd, off_t length) {
  for (;;) {
    errno = 0;
    if (currentCalls.truncate(fd, length) == 0) return 0;
    if (errno != EINTR) return lastError();
  }
}

int currentOffset(int fd, off_t& offset) {
  errno = 0;
  offset = currentCalls.seek(fd, 0, SEEK_CUR);
  return offset < 0 ? lastError() : 0;
}

int seekTo(int fd, off_t offset) {
  errno = 0;
  return currentCalls.seek(fd, offset, SEEK_SET) < 0 ? lastError() : 0;
}

}  // namespace zqx2csv::os
