// The operating-system calls of the channels.
#include "records/os-file.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/file.h>

#include <atomic>
#include <cerrno>
#include <csignal>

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

// The interrupting signal, and how many have arrived: a call that waited when
// one arrived gives up instead of resuming.
volatile std::sig_atomic_t caughtSignal = 0;
std::atomic<unsigned> signalsCaught{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

void noteInterruption(int signal) {
  caughtSignal = signal;
  signalsCaught.fetch_add(1, std::memory_order_relaxed);
}

// EINTR for a call that began when `before` signals had been caught: resumed,
// unless the run was interrupted meanwhile.
bool interruptedSince(unsigned before) {
  return signalsCaught.load(std::memory_order_relaxed) != before;
}

}  // namespace

const FileCalls& fileCalls() { return currentCalls; }
const FileCalls& systemFileCalls() { return SystemCalls; }
void setFileCalls(const FileCalls& calls) { currentCalls = calls; }

int openFile(const char* path, int flags, mode_t mode, int& fd) {
  const unsigned before = signalsCaught.load(std::memory_order_relaxed);
  for (;;) {
    errno = 0;
    fd = currentCalls.open(path, flags | O_CLOEXEC, mode);
    if (fd >= 0) return 0;
    if (errno != EINTR || interruptedSince(before)) return lastError();
  }
}

int writeAll(int fd, std::string_view bytes, std::size_t& written) {
  written = 0;
  const unsigned before = signalsCaught.load(std::memory_order_relaxed);
  while (written < bytes.size()) {
    if (interruptedSince(before)) return EINTR;
    errno = 0;
    const ssize_t n = currentCalls.write(fd, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n == 0) {
      return ENOSPC;
    } else if (errno != EINTR || interruptedSince(before)) {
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
    const ssize_t n = currentCalls.read(fd, buffer, size);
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

int lockExclusive(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EINTR) return errno == EAGAIN ? EWOULDBLOCK : lastError();
  }
}

int openFifoForWriting(const char* path, int& fd) {
  if (const int error = openFile(path, O_WRONLY | O_NONBLOCK, 0, fd); error != 0) return error;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    const int error = lastError();
    (void)closeFile(fd);
    fd = -1;
    return error;
  }
  return 0;
}

int removeFile(const char* path) { return ::unlink(path) == 0 ? 0 : lastError(); }

void catchInterruptions() {
  struct sigaction action {};
  action.sa_handler = noteInterruption;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a call waiting for input returns EINTR
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

int interruption() { return caughtSignal; }

int interruptedExitStatus() { return 128 + caughtSignal; }

void setInterruptionForTesting(int signal) {
  caughtSignal = signal;
  if (signal != 0) signalsCaught.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace zqx2csv::os
