// SPDX-License-Identifier: MIT
// The replaceable table of file calls, and the calls that finish what they start.
#include "records/os-file.h"

#include <cerrno>

#include "records/retry-interrupted.h"

namespace zqx2csv::os {

namespace {

FileCalls& currentCalls() {
  static FileCalls calls = systemFileCalls();
  return calls;
}

}  // namespace

const FileCalls& fileCalls() { return currentCalls(); }
void setFileCalls(const FileCalls& calls) { currentCalls() = calls; }

int openFile(const char* path, unsigned flags, int& fd) {
  fd = retryInterrupted([&] { return currentCalls().open(path, flags); });
  return fd >= 0 ? 0 : lastError();
}

int writeAll(int fd, std::string_view bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    const ByteCount n =
        retryInterrupted([&] { return currentCalls().write(fd, bytes.data() + written, bytes.size() - written); });
    if (n < 0) return lastError();
    if (n == 0) return ENOSPC;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

int readSome(int fd, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  const ByteCount n = retryInterrupted([&] { return currentCalls().read(fd, buffer, size); });
  if (n < 0) return lastError();
  got = static_cast<std::size_t>(n);
  return 0;
}

int closeFile(int fd) {
  errno = 0;
  // A close interrupted by a signal has still released the descriptor: no retry.
  if (currentCalls().close(fd) == 0 || errno == EINTR) return 0;
  return lastError();
}

int truncateFile(int fd, FileOffset length) {
  return retryInterrupted([&] { return currentCalls().truncate(fd, length); }) == 0 ? 0 : lastError();
}

int currentOffset(int fd, FileOffset& offset) {
  offset = retryInterrupted([&] { return currentCalls().seek(fd, 0, SeekFrom::Current); });
  return offset < 0 ? lastError() : 0;
}

int seekTo(int fd, FileOffset offset) {
  return retryInterrupted([&] { return currentCalls().seek(fd, offset, SeekFrom::Start); }) < 0 ? lastError() : 0;
}

int fileStatus(int fd, FileStatus& status) {
  return retryInterrupted([&] { return currentCalls().fileStatus(fd, &status); }) == 0 ? 0 : lastError();
}

int pathStatus(const char* path, FileStatus& status) {
  return retryInterrupted([&] { return currentCalls().pathStatus(path, &status); }) == 0 ? 0 : lastError();
}

}  // namespace zqx2csv::os
