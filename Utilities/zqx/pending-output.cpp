// Temporary name then rename, or a direct write to a stream that must not be replaced.
#include "pending-output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "command-line.h"

namespace zqxtool {

namespace {

namespace fs = std::filesystem;

// Follows a chain of symbolic links to the name they finally point at, which
// may not exist yet (a dangling link creates the file it names).
fs::path followLinks(fs::path path, const std::string& name) {
  for (int hops = 0;; ++hops) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    if (hops == 40) throw CommandError("cannot write " + name + ": too many levels of symbolic links");
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    if (error) throw CommandError("cannot write " + name + ": " + error.message());
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
}

}  // namespace

PendingOutput::PendingOutput(const std::string& name) : name_(name) {
  if (name == "-") {
    stream_ = standardOutput_ = true;
    return;
  }
  finalPath_ = followLinks(name, name);
  struct stat status {};
  if (::stat(finalPath_.c_str(), &status) == 0) {
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
      stream_ = true;
      return;
    }
    if (!S_ISREG(status.st_mode)) throw CommandError("cannot write " + name + ": it exists and is not a regular file");
  }
  if (finalPath_.filename().empty()) throw UsageError("'" + name + "' is not a file name");
  temporaryPath_ = finalPath_;
  temporaryPath_.replace_filename("." + finalPath_.filename().string() + ".partial-" + std::to_string(::getpid()));
}

PendingOutput::~PendingOutput() {
  if (!committed_ && !temporaryPath_.empty()) {
    std::error_code ignored;
    fs::remove(temporaryPath_, ignored);
  }
  releaseClaim();
}

namespace {

// Takes an exclusive lock without waiting; false when another open file holds one.
bool lockExclusively(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

void PendingOutput::claimAsModelFile() {
  if (stream_ || claimFd_ >= 0) return;
  // A ZQX writer creates its file as ".NAME.zqx-new" and holds a lock on it
  // from creation to close: the same lock keeps two writers of one name apart.
  claimPath_ = finalPath_;
  claimPath_.replace_filename("." + finalPath_.filename().string() + ".zqx-new");
  const int fd = ::open(claimPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    const int error = errno;
    claimPath_.clear();
    throw CommandError("cannot create " + name_ + ": " + std::strerror(error));
  }
  if (!lockExclusively(fd)) {
    ::close(fd);
    claimPath_.clear();
    throw CommandError("cannot write " + name_ + ": another writer is creating this file");
  }
  claimFd_ = fd;
  const int target = ::open(finalPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (target >= 0) {
    // A shared lock: another probe does not count as a writer.
    int locked = 0;
    while ((locked = ::flock(target, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
    }
    ::close(target);
    if (locked != 0) {
      releaseClaim();
      throw CommandError("cannot write " + name_ + ": another writer has this file open");
    }
  }
}

void PendingOutput::releaseClaim() noexcept {
  if (claimFd_ < 0) return;
  ::unlink(claimPath_.c_str());  // while still locked, so no later claim is removed
  ::close(claimFd_);
  claimFd_ = -1;
  claimPath_.clear();
}

void PendingOutput::requireRegularFile(const std::string& why) const {
  if (!stream_) return;
  throw CommandError("cannot write " + displayName() +
                     ": it is not a regular file, and " + why);
}

std::FILE* PendingOutput::open() {
  if (standardOutput_) return stdout;
  const fs::path& path = stream_ ? finalPath_ : temporaryPath_;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw CommandError("cannot create " + name_ + ": " + std::strerror(errno));
  return file;
}

void PendingOutput::commit(std::FILE* written) {
  const bool failed = standardOutput_ ? std::fflush(written) != 0 : std::fclose(written) != 0;
  if (failed) {
    throw CommandError("cannot write " + displayName() + ": " +
                       std::strerror(errno));
  }
  if (stream_) {
    committed_ = true;
    return;
  }
  commit();
}

void PendingOutput::commit() {
  if (std::rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0) {
    throw CommandError("cannot rename " + temporaryPath_.string() + " to " + finalPath_.string() + ": " +
                       std::strerror(errno));
  }
  committed_ = true;
  releaseClaim();
}

}  // namespace zqxtool
