// SPDX-License-Identifier: MIT
// The program's operating-system calls on POSIX systems (Linux, and only calls
// that macOS has too).
#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "records/os-file.h"
#include "records/retry-interrupted.h"

namespace zqx2csv::os {

namespace {

int systemOpen(const char* path, unsigned flags) {
  // Any access other than OpenReadWrite opens for reading only.
  int systemFlags = (flags & OpenAccessMask) == OpenReadWrite ? O_RDWR : O_RDONLY;
  if ((flags & OpenCreate) != 0) systemFlags |= O_CREAT;
  if ((flags & OpenExclusive) != 0) systemFlags |= O_EXCL;
  if ((flags & OpenNoFollow) != 0) systemFlags |= O_NOFOLLOW;
  // With O_NONBLOCK, opening a FIFO for reading does not wait for a writer. The flag stays on the
  // descriptor, so later reads do not wait either.
  if ((flags & OpenNoWait) != 0) systemFlags |= O_NONBLOCK;
  // The mode 0666 matters only when O_CREAT makes the file, and the process's umask narrows it.
  return ::open(path, systemFlags | O_CLOEXEC | O_NOCTTY, 0666);
}

ByteCount systemRead(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }
ByteCount systemWrite(int fd, const void* buffer, std::size_t size) { return ::write(fd, buffer, size); }

FileOffset systemSeek(int fd, FileOffset offset, SeekFrom from) {
  return ::lseek(fd, static_cast<off_t>(offset), from == SeekFrom::Start ? SEEK_SET : SEEK_CUR);
}

int systemTruncate(int fd, FileOffset length) { return ::ftruncate(fd, static_cast<off_t>(length)); }

void describe(const struct stat& from, FileStatus* status) {
  status->kind = S_ISREG(from.st_mode)   ? FileKind::Regular
                 : S_ISDIR(from.st_mode) ? FileKind::Directory
                 : S_ISFIFO(from.st_mode) ? FileKind::Fifo
                                         : FileKind::Other;
  // Device and inode together identify a file, so two names for one file give the same pair.
  status->device = static_cast<std::uint64_t>(from.st_dev);
  status->inode = static_cast<std::uint64_t>(from.st_ino);
  status->size = static_cast<FileOffset>(from.st_size);
}

int systemFileStatus(int fd, FileStatus* status) {
  struct stat found {};
  if (::fstat(fd, &found) != 0) return -1;
  describe(found, status);
  return 0;
}

int systemPathStatus(const char* path, FileStatus* status) {
  struct stat found {};
  // stat follows symbolic links: the status is that of the target, and a dangling link fails with
  // ENOENT.
  if (::stat(path, &found) != 0) return -1;
  describe(found, status);
  return 0;
}

int systemClose(int fd) { return ::close(fd); }

}  // namespace

const FileCalls& systemFileCalls() {
  // The initializers go by position, so their order must match the members of FileCalls. Static
  // storage keeps the returned reference valid after the call.
  static constexpr FileCalls calls = {systemOpen,     systemRead,       systemWrite,      systemSeek,
                                      systemTruncate, systemFileStatus, systemPathStatus, systemClose};
  return calls;
}

ErrorKind errorKind(int error) {
  switch (error) {
    case ENOENT:
      return ErrorKind::NotFound;
    case ENOTDIR:
      return ErrorKind::PathNotFound;
    case EACCES:
    case EPERM:
      return ErrorKind::AccessDenied;
    case ETXTBSY:
    case EBUSY:
      return ErrorKind::InUse;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ErrorKind::DiskFull;
    // Opening a FIFO for writing without waiting gives ENXIO while nobody has it open for reading,
    // as in openFifoForWriting.
    case ENXIO:
      return ErrorKind::NoReader;
    default:
      return ErrorKind::Other;
  }
}

std::string errorText(int error) { return std::strerror(error); }

// With SIGPIPE ignored, a write to a pipe whose reader has gone fails with EPIPE instead of ending
// the process.
void prepareStandardStreams() noexcept { std::signal(SIGPIPE, SIG_IGN); }

bool writeToStandardError(std::string_view bytes) noexcept {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes, so each round continues after those already
    // written.
    const ssize_t n = retryInterrupted([&] { return ::write(STDERR_FILENO, bytes.data() + done, bytes.size() - done); });
    // A result of 0 also counts as failure; otherwise the loop could repeat without progress.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool standardErrorIsTerminal() noexcept { return ::isatty(STDERR_FILENO) == 1; }

// A lock held elsewhere is not an error: the result is 0 with busy set. The lock is obtained only
// when the result is 0 and busy is false.
int tryLock(int fd, LockKind kind, bool& busy) {
  // flock locks belong to the open file: another open of the same file, even
  // in this process, conflicts.
  const int operation = (kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  busy = false;
  if (retryInterrupted([&] { return ::flock(fd, operation); }) == 0) return 0;
  if (errno == EWOULDBLOCK) {
    busy = true;
    return 0;
  }
  return lastError();
}

int replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  // rename replaces an existing target in one step, so other processes see either the old or the
  // new file under that name. Both paths must be on the same file system.
  return retryInterrupted([&] { return std::rename(from.c_str(), to.c_str()); }) == 0 ? 0 : lastError();
}

int removeFile(const std::filesystem::path& path) {
  return retryInterrupted([&] { return ::unlink(path.c_str()); }) == 0 ? 0 : lastError();
}

int openFifoForWriting(const char* path, int& fd) {
  // Without a reader the open fails at once (ENXIO) instead of waiting; the
  // writes that follow wait for the reader as usual.
  fd = retryInterrupted([&] { return ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); });
  if (fd < 0) return lastError();
  // The current flags are read first so that only O_NONBLOCK is removed and the others stay as
  // they are.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    // The error is saved before close, which may overwrite errno.
    const int error = lastError();
    (void)::close(fd);
    fd = -1;
    return error;
  }
  return 0;
}

bool writableWithoutWaiting(int fd) noexcept {
  pollfd target{fd, POLLOUT, 0};
  int ready = 0;
  do {
    // A timeout of 0 makes poll report the present state and return at once.
    ready = ::poll(&target, 1, 0);
  } while (ready < 0 && errno == EINTR);
  // An error or a closed reader is for the write itself to report.
  return ready != 0;
}

namespace {
// This runs inside a signal handler, so whatever it calls must stay async-signal-safe.
void handleInterruption(int signal) { noteInterruption(signal); }
}  // namespace

void catchInterruptions() {
  struct sigaction action {};
  action.sa_handler = handleInterruption;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a call waiting for input returns EINTR
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

std::FILE* openStream(const std::filesystem::path& path, const char* mode) {
  std::FILE* stream = nullptr;
  do {
    // errno is cleared so that an EINTR left by an earlier call cannot cause another round.
    errno = 0;
    stream = std::fopen(path.c_str(), mode);
  } while (stream == nullptr && errno == EINTR);
  return stream;
}

std::filesystem::path createTemporaryFile(std::string_view prefix, int& error) {
  error = 0;
  // mkstemp needs the six X at the very end and overwrites them in place, so pattern holds the
  // real name afterwards. The empty file is left on disk for the caller to use and remove.
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  const int fd = retryInterrupted([&] { return ::mkstemp(pattern.data()); });
  if (fd < 0) {
    error = lastError();
    return {};
  }
  ::close(fd);
  return pattern;
}

long processId() noexcept { return static_cast<long>(::getpid()); }

void* allocateLargeTable(std::size_t bytes, std::size_t alignment) noexcept {
  // Rounds up to a multiple of the alignment, as C11 requires of aligned_alloc: 5000 bytes at
  // alignment 4096 become 8192. The alignment must not be 0.
  const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
  void* storage = std::aligned_alloc(alignment, rounded);
#ifdef MADV_HUGEPAGE
  if (storage != nullptr) (void)::madvise(storage, rounded, MADV_HUGEPAGE);  // advice only
#endif
  return storage;
}

// Storage from allocateLargeTable must come back through here, because the Windows counterpart
// needs a release call of its own. Null is accepted.
void freeLargeTable(void* storage) noexcept { std::free(storage); }

}  // namespace zqx2csv::os

#endif  // _WIN32
