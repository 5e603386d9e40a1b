// SPDX-License-Identifier: MIT
// The replaceable table of file calls, the calls that finish what they start,
// the kinds of error numbers, and the record of an interruption of the run.
#include "records/os-file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "zqxread-internal/retry-interrupted.h"
#include "zqxread-internal/utf8-paths.h"

namespace zqx2csv::os {

using zqx::system::lastError;
using zqx::system::retryInterrupted;

namespace {

FileCalls& currentCalls() {
  static FileCalls calls = systemFileCalls();
  return calls;
}

// The interrupting signal, how many have arrived, and how many the run has
// answered with its report: a write gives up, before it starts or when it was
// waiting, while one is unanswered, so that a signal that arrives between the
// run's check and its next write to a full pipe does not leave it waiting.
// Writes that complete the records after the report go on.
volatile std::sig_atomic_t caughtSignal = 0;
std::atomic<unsigned> signalsCaught{0};
std::atomic<unsigned> signalsAnswered{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

bool interruptionUnanswered() {
  return signalsCaught.load(std::memory_order_relaxed) != signalsAnswered.load(std::memory_order_relaxed);
}

// True when an interruption arrived after `before` had been read.
bool interruptedSince(unsigned before) { return signalsCaught.load(std::memory_order_relaxed) != before; }

}  // namespace

std::filesystem::path pathFromUtf8(std::string_view name) { return zqx::system::pathFromUtf8(name); }

std::string utf8Name(const std::filesystem::path& path) { return zqx::system::utf8Name(path); }

const FileCalls& fileCalls() { return currentCalls(); }
void setFileCalls(const FileCalls& calls) { currentCalls() = calls; }

int openFile(const char* path, unsigned flags, int& fd) {
  fd = retryInterrupted([&] { return currentCalls().open(path, flags); });
  return fd >= 0 ? 0 : lastError();
}

int writeAll(int fd, std::string_view bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    if (interruptionUnanswered()) return EINTR;
    std::size_t piece = bytes.size() - written;
    if (caughtSignal != 0) {
      // Completing the records of an interrupted run never waits for a pipe
      // whose reader has stopped: the run must end on the user's signal.
      // Pieces small enough to go into a pipe that has room at once.
      if (!writableWithoutWaiting(fd)) return EAGAIN;
      piece = std::min(piece, PipeRoomWhenWritable);
    }
    errno = 0;
    const ByteCount n = currentCalls().write(fd, bytes.data() + written, piece);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n == 0) {
      return ENOSPC;
    } else if (errno != EINTR || interruptionUnanswered()) {
      return lastError();
    }
  }
  return 0;
}

int readSome(int fd, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  const unsigned before = signalsCaught.load(std::memory_order_relaxed);
  for (;;) {
    // An interrupted run reads nothing more: a read that waits for input
    // would not be woken by a signal that has already come.
    if (caughtSignal != 0) return EINTR;
    errno = 0;
    const ByteCount n = currentCalls().read(fd, buffer, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR || interruptedSince(before)) return lastError();
  }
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

// ETXTBSY, EDQUOT and ENXIO name situations of POSIX systems alone (a running
// program's file, a quota, a FIFO without a reader); on Windows, whose C
// runtime defines some of these numbers, they stay of the kind Other.
ErrorKind errorKind(int error) {
  switch (error) {
    case ENOENT:
      return ErrorKind::NotFound;
    case ENOTDIR:
      return ErrorKind::PathNotFound;
    case EACCES:
    case EPERM:
      return ErrorKind::AccessDenied;
#ifndef _WIN32
    case ETXTBSY:
#endif
    case EBUSY:
      return ErrorKind::InUse;
    case ENOSPC:
#ifndef _WIN32
    case EDQUOT:
#endif
    case EFBIG:
      return ErrorKind::DiskFull;
#ifndef _WIN32
    case ENXIO:
      return ErrorKind::NoReader;
#endif
    default:
      return ErrorKind::Other;
  }
}

void noteInterruption(int signal) noexcept {
  caughtSignal = signal;
  signalsCaught.fetch_add(1, std::memory_order_relaxed);
}

int interruption() { return caughtSignal; }

void answerInterruption() {
  signalsAnswered.store(signalsCaught.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

int interruptedExitStatus() { return 128 + caughtSignal; }

void setInterruptionForTesting(int signal) {
  caughtSignal = signal;
  if (signal != 0) signalsCaught.fetch_add(1, std::memory_order_relaxed);
  if (signal == 0) answerInterruption();
}

}  // namespace zqx2csv::os
