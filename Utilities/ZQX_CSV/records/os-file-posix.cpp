// SPDX-License-Identifier: MIT
// The program's operating-system calls on POSIX systems (Linux, and only calls
// that macOS has too).
#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#ifdef __linux__
#include <sched.h>
#endif
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "records/os-file.h"
#include "records/temporary-files.h"
#include "zqxread-internal/retry-interrupted.h"

namespace zqx2csv::os {

using zqx::system::lastError;
using zqx::system::retryInterrupted;

namespace {

// OpenAccessMask yields one of two modes: OpenReadWrite opens for both, any other value read-only.
// O_CLOEXEC keeps the descriptor out of programs started later, and O_NOCTTY keeps a terminal
// opened by name from becoming the controlling one. The umask still cuts the 0666 of a new file.
int systemOpen(const char* path, unsigned flags) {
  int systemFlags = (flags & OpenAccessMask) == OpenReadWrite ? O_RDWR : O_RDONLY;
  if ((flags & OpenCreate) != 0) systemFlags |= O_CREAT;
  if ((flags & OpenExclusive) != 0) systemFlags |= O_EXCL;
  if ((flags & OpenNoFollow) != 0) systemFlags |= O_NOFOLLOW;
  if ((flags & OpenNoWait) != 0) systemFlags |= O_NONBLOCK;
  return ::open(path, systemFlags | O_CLOEXEC | O_NOCTTY, 0666);
}

ByteCount systemRead(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }
// May write fewer bytes than asked or be cut short with EINTR; both reach the caller as they are.
ByteCount systemWrite(int fd, const void* buffer, std::size_t size) { return ::write(fd, buffer, size); }

FileOffset systemSeek(int fd, FileOffset offset, SeekFrom from) {
  return ::lseek(fd, static_cast<off_t>(offset), from == SeekFrom::Start ? SEEK_SET : SEEK_CUR);
}

// The file position does not move, and a length past the end extends the file with zero bytes.
int systemTruncate(int fd, FileOffset length) { return ::ftruncate(fd, static_cast<off_t>(length)); }

void describe(const struct stat& from, FileStatus* status) {
  status->kind = S_ISREG(from.st_mode)   ? FileKind::Regular
                 : S_ISDIR(from.st_mode) ? FileKind::Directory
                 : S_ISFIFO(from.st_mode) ? FileKind::Fifo
                                         : FileKind::Other;
  // Device and inode together identify a file whatever name it was reached by.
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

// Follows symbolic links, so a link is described as its target and a dangling one fails with
// ENOENT.
int systemPathStatus(const char* path, FileStatus* status) {
  struct stat found {};
  if (::stat(path, &found) != 0) return -1;
  describe(found, status);
  return 0;
}

int systemClose(int fd) { return ::close(fd); }

}  // namespace

const FileCalls& systemFileCalls() {
  // The entries are matched by position, so their order must follow the members of FileCalls.
  static constexpr FileCalls calls = {systemOpen,     systemRead,       systemWrite,      systemSeek,
                                      systemTruncate, systemFileStatus, systemPathStatus, systemClose};
  return calls;
}

std::string errorText(int error) { return std::strerror(error); }

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  // The test also covers argc 0, where argv + 1 would lie past argv + argc.
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

std::string utf8NameFromBytes(std::string_view bytes) { return std::string(bytes); }

// With SIGPIPE ignored, a write whose reader has gone fails with EPIPE instead of killing the
// process.
void prepareStandardStreams() noexcept { std::signal(SIGPIPE, SIG_IGN); }

bool writeToStandardError(std::string_view bytes) noexcept {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = retryInterrupted([&] { return ::write(STDERR_FILENO, bytes.data() + done, bytes.size() - done); });
    // A result of 0 counts as failure too, or the loop could spin without progress.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool standardErrorIsTerminal() noexcept { return ::isatty(STDERR_FILENO) == 1; }

int openFifoForWriting(const char* path, int& fd) {
  // Without a reader the open fails at once (ENXIO) instead of waiting; the
  // writes that follow wait for the reader as usual.
  fd = retryInterrupted([&] { return ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); });
  if (fd < 0) return lastError();
  // The current flags are read first so that clearing O_NONBLOCK leaves the others as they were.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    // Saved before the close, which may overwrite errno.
    const int error = lastError();
    (void)::close(fd);
    fd = -1;
    return error;
  }
  return 0;
}

// Polls with a zero timeout, so it never waits. Only a result of 0, meaning no room yet, gives
// false.
bool writableWithoutWaiting(int fd) noexcept {
  pollfd target{fd, POLLOUT, 0};
  int ready = 0;
  do {
    ready = ::poll(&target, 1, 0);
  } while (ready < 0 && errno == EINTR);
  // An error or a closed reader is for the write itself to report.
  return ready != 0;
}

namespace {
void handleInterruption(int signal) { noteInterruption(signal); }
}  // namespace

// Replaces whatever action the three signals had, even an inherited ignore, which
// removeTemporariesOnInterruption leaves in place.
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
    // Cleared on each try, so that an EINTR left by an earlier call cannot keep the loop going.
    errno = 0;
    stream = std::fopen(path.c_str(), mode);
  } while (stream == nullptr && errno == EINTR);
  return stream;
}

std::filesystem::path createTemporaryFile(std::string_view prefix, int& error) {
  error = 0;
  // mkstemp replaces the six X in place, so the pattern must be a writable string and afterwards
  // holds the real name.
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

// Takes the smaller of the hardware count and the processors this process may run on: 16 and an
// affinity of 4 give 4. An unknown count (0) gives way to the affinity, and if both are missing
// the result is 1.
unsigned availableProcessors() noexcept {
  unsigned count = std::thread::hardware_concurrency();
#ifdef __linux__
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const auto inAffinity = static_cast<unsigned>(CPU_COUNT(&allowed));
    if (inAffinity > 0 && (count == 0 || inAffinity < count)) count = inAffinity;
  }
#endif
  return count == 0 ? 1 : count;
}

namespace {
sigset_t interruptionSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
  return signals;
}
}  // namespace

// Acts on the calling thread only. A signal sent to the process then goes to a thread that has not
// blocked it, whose waiting call is the one to return EINTR.
void leaveInterruptionsToMainThread() noexcept {
  const sigset_t signals = interruptionSignals();
  (void)::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

// A new thread inherits the mask of its creator, so threads created inside start begin with the
// signals blocked. One that arrives meanwhile stays pending and is delivered once the mask is
// restored.
void startWithoutInterruptions(const std::function<void()>& start) {
  const sigset_t signals = interruptionSignals();
  // The earlier mask is put back, not simply unblocked, so signals the caller had already blocked
  // stay so.
  sigset_t before;
  (void)::pthread_sigmask(SIG_BLOCK, &signals, &before);
  try {
    start();
  } catch (...) {
    (void)::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
  (void)::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void* allocateLargeTable(std::size_t bytes, std::size_t alignment) noexcept {
  // aligned_alloc wants a multiple of the alignment: 5000 bytes at 4096 become 8192.
  const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
  void* storage = std::aligned_alloc(alignment, rounded);
#ifdef MADV_HUGEPAGE
  if (storage != nullptr) (void)::madvise(storage, rounded, MADV_HUGEPAGE);  // advice only
#endif
  return storage;
}

void freeLargeTable(void* storage) noexcept { std::free(storage); }

// Files the zqx tool writes.

namespace {

// Runs as a signal handler, so it keeps to async-signal-safe calls. The acquire load makes sure a
// path is read only after its slot is seen as used.
extern "C" void removeTemporariesAndEnd(int signalNumber) {
  const int savedErrno = errno;
  for (TemporarySlot& slot : temporaries) {
    if (slot.used.load(std::memory_order_acquire)) ::unlink(slot.path);
  }
  // Ends as the signal would have, so the caller sees the customary status.
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
  // Still reached: the raised signal is blocked while its own handler runs and takes effect when
  // the handler returns.
  errno = savedErrno;
}

// An open-file-description lock: it belongs to this descriptor alone, is not
// dropped when a library closes another descriptor of the file, and does not
// meet the whole-file locks (flock) that tryLock, the ZQX writer and HDF5 take.
bool lockWhole(int fd) {
  // Zeroed start and length cover the whole file, however far it grows, and this kind of lock
  // requires a zero l_pid. F_OFD_SETLK fails at once if another holder exists.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return retryInterrupted([&] { return ::fcntl(fd, F_OFD_SETLK, &lock); }) == 0;
}

}  // namespace

void removeTemporariesOnInterruption() {
  struct sigaction action {};
  action.sa_handler = removeTemporariesAndEnd;
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored by the parent (nohup) stays ignored.
    struct sigaction previous {};
    if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signalNumber, &action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);
}

// The caller owns the returned descriptor, and the lock lasts until it and all its duplicates are
// closed. Failure gives -1 with the reason in errno.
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

// Returns the error number itself, unlike createHeldFile.
int holdFile(int fd) { return lockWhole(fd) ? 0 : lastError(); }

bool removeIfAbandoned(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat opened {};
  bool gone = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
  // Both kinds of lock must be free, since a live writer may hold either one.
  if (gone) gone = retryInterrupted([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0 && lockWhole(fd);
  // Removed while the locks are held, and only if the name is still this file.
  struct stat named {};
  // lstat does not follow links, so a symbolic link now under this name counts as another file.
  gone = gone && ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
         ::unlink(path.c_str()) == 0;
  ::close(fd);
  return gone;
}

int syncFile(int fd) { return retryInterrupted([&] { return ::fsync(fd); }) == 0 ? 0 : lastError(); }

// Makes new or renamed entries durable, which syncing the file alone does not promise. An empty
// folder, as parent_path gives for a bare file name, means the current one.
int syncFolder(const std::filesystem::path& folder) {
  const int fd = retryInterrupted(
      [&] { return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return lastError();
  int error = syncFile(fd);
  // Some file systems cannot sync a folder; the rename is then as safe as they make it.
  if (error == EINVAL || error == EROFS) error = 0;
  ::close(fd);
  return error;
}

// Both names must be on one file system. Once the link exists the call reports success, even if
// the old name could not be removed.
int renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A second name, then the first removed: unlike a rename, the link is refused when the name is taken.
  if (retryInterrupted([&] { return ::link(from.c_str(), to.c_str()); }) != 0) return lastError();
  (void)removeFile(from);
  return 0;
}

// Closing the stream closes only the copy, so fd stays open and keeps its locks. The two share one
// file position.
std::FILE* openStreamOnCopy(int fd, const char* mode) {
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

// access checks the real user and group, not the effective ones. Creating or removing names in a
// folder takes both write and search permission.
bool realUserMayWrite(const std::filesystem::path& path, bool isFolder) {
  return ::access(path.c_str(), isFolder ? W_OK | X_OK : W_OK) == 0;
}

}  // namespace zqx2csv::os

#endif  // _WIN32
