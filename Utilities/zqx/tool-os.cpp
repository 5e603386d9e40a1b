// SPDX-License-Identifier: MIT
// The zqx tool's operating-system calls (POSIX).
#include "tool-os.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zqxtool::os {

namespace {

// The signal handler reads these: each slot's path is complete before its flag is set.
constexpr int TemporarySlots = 16;
struct TemporarySlot {
  std::atomic<bool> used{false};
  char path[PATH_MAX] = {};
};
TemporarySlot temporaries[TemporarySlots];

bool quickEnd = false;

extern "C" void removeTemporariesAndEnd(int signalNumber) {
  const int savedErrno = errno;
  for (TemporarySlot& slot : temporaries) {
    if (slot.used.load(std::memory_order_acquire)) ::unlink(slot.path);
  }
  // Ends as the signal would have, so the caller sees the customary status.
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
  errno = savedErrno;
}

// An open-file-description lock: it belongs to this descriptor alone, is not
// dropped when a library closes another descriptor of the file, and does not
// meet the whole-file locks (flock) that the ZQX writer and HDF5 take.
bool lockWhole(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

void installSignalHandling() {
  struct sigaction action {};
  action.sa_handler = removeTemporariesAndEnd;
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored by the parent (nohup) stays ignored.
    struct sigaction previous {};
    if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signalNumber, &action, nullptr);
  }
  ::signal(SIGPIPE, SIG_IGN);
}

int rememberTemporary(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (text.empty() || text.size() >= PATH_MAX) return -1;
  for (int i = 0; i < TemporarySlots; ++i) {
    TemporarySlot& slot = temporaries[i];
    if (slot.used.load(std::memory_order_relaxed)) continue;
    std::memcpy(slot.path, text.c_str(), text.size() + 1);
    slot.used.store(true, std::memory_order_release);
    return i;
  }
  return -1;
}

void forgetTemporary(int slot) noexcept {
  if (slot >= 0 && slot < TemporarySlots) temporaries[slot].used.store(false, std::memory_order_release);
}

int createHeldFile(const std::filesystem::path& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  if (!lockWhole(fd)) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int holdFile(int fd) { return lockWhole(fd) ? 0 : errno; }

bool removeIfAbandoned(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat opened {};
  bool gone = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
  if (gone) {
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    gone = locked == 0 && lockWhole(fd);
  }
  // Removed while the locks are held, and only if the name is still this file.
  struct stat named {};
  gone = gone && ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
         ::unlink(path.c_str()) == 0;
  ::close(fd);
  return gone;
}

int syncFile(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = syncFile(fd);
  // Some file systems cannot sync a folder; the rename is then as safe as they make it.
  if (error == EINVAL || error == EROFS) error = 0;
  ::close(fd);
  return error;
}

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

void skipExitHandlers() { quickEnd = true; }

void endProcess(int status) {
  if (!quickEnd) std::exit(status);
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace zqxtool::os
