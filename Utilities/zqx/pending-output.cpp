// SPDX-License-Identifier: MIT
// Temporary name then rename, or a direct write to a stream that must not be replaced.
#include "pending-output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "command-line.h"
#include "records/os-file.h"
#include "tool-os.h"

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

// ".NAME.partial-DIGITS", and the ZQX writer's own "..NAME.partial-DIGITS.zqx-new" made before its first step.
bool isTemporaryOf(const std::string& entry, const std::string& target) {
  std::string_view rest = entry;
  const bool writerOwn = rest.starts_with("..") && rest.ends_with(".zqx-new");
  if (writerOwn) rest = rest.substr(1, rest.size() - 1 - std::string_view(".zqx-new").size());
  const std::string prefix = "." + target + ".partial-";
  if (!rest.starts_with(prefix) || rest.size() == prefix.size()) return false;
  rest.remove_prefix(prefix.size());
  return rest.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

void removeAbandonedTemporaries(const fs::path& target) {
  const std::string name = target.filename().string();
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  for (const fs::directory_entry& entry : entries) {
    const std::string entryName = entry.path().filename().string();
    if (isTemporaryOf(entryName, name)) os::removeIfAbandoned(entry.path());
  }
}

PendingOutput::PendingOutput(const std::string& name) : name_(name) {
  if (name == "-") {
    stream_ = standardOutput_ = true;
    return;
  }
  // A FIFO or a device is written through the name as given: a link to it
  // (/dev/stdout) may name something that is no path, such as a pipe.
  struct stat status {};
  if (::stat(name.c_str(), &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
    finalPath_ = name;
    stream_ = true;
    return;
  }
  finalPath_ = followLinks(zqx2csv::os::pathFromUtf8(name), name);
  if (::stat(finalPath_.c_str(), &status) == 0) {
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
      stream_ = true;
      return;
    }
    if (!S_ISREG(status.st_mode)) throw CommandError("cannot write " + name + ": it exists and is not a regular file");
  }
  if (finalPath_.filename().empty()) throw UsageError("'" + name + "' is not a file name");
  removeAbandonedTemporaries(finalPath_);
  temporaryPath_ = finalPath_;
  temporaryPath_.replace_filename("." + finalPath_.filename().string() + ".partial-" + std::to_string(zqx2csv::os::processId()));
  fs::path writerOwn = temporaryPath_;
  writerOwn.replace_filename("." + temporaryPath_.filename().string() + ".zqx-new");
  for (const fs::path& path : {temporaryPath_, writerOwn}) {
    if (const int slot = os::rememberTemporary(path); slot >= 0) cleanupSlots_.push_back(slot);
  }
}

PendingOutput::~PendingOutput() {
  if (!committed_ && !temporaryPath_.empty()) {
    std::error_code ignored;
    fs::remove(temporaryPath_, ignored);
  }
  if (heldFd_ >= 0) ::close(heldFd_);
  releaseClaim();
  forgetTemporaries();
}

void PendingOutput::forgetTemporaries() noexcept {
  for (const int slot : cleanupSlots_) os::forgetTemporary(slot);
  cleanupSlots_.clear();
}

namespace {

// Takes an exclusive lock without waiting; false when another open file holds one.
bool lockExclusively(int fd) {
  bool busy = false;
  return zqx2csv::os::tryLock(fd, zqx2csv::os::LockKind::Exclusive, busy) == 0 && !busy;
}

}  // namespace

void PendingOutput::claimAsModelFile() {
  if (stream_ || claimFd_ >= 0) return;
  // A ZQX writer creates its file as ".NAME.zqx-new" and holds a lock on it
  // from creation to close: the same lock keeps two writers of one name apart.
  claimPath_ = finalPath_;
  claimPath_.replace_filename("." + finalPath_.filename().string() + ".zqx-new");
  int fd = -1;
  if (const int error = zqx2csv::os::openFile(zqx2csv::os::utf8Name(claimPath_).c_str(),
                                              zqx2csv::os::OpenReadWrite | zqx2csv::os::OpenCreate |
                                                  zqx2csv::os::OpenNoFollow,
                                              fd);
      error != 0) {
    claimPath_.clear();
    throw CommandError("cannot create " + name_ + ": " + zqx2csv::os::errorText(error));
  }
  if (!lockExclusively(fd)) {
    (void)zqx2csv::os::closeFile(fd);
    claimPath_.clear();
    throw CommandError("cannot write " + name_ + ": another writer is creating this file");
  }
  claimFd_ = fd;
  if (const int slot = os::rememberTemporary(claimPath_); slot >= 0) cleanupSlots_.push_back(slot);
  if (int target = -1; zqx2csv::os::openFile(zqx2csv::os::utf8Name(finalPath_).c_str(),
                                              zqx2csv::os::OpenReadOnly | zqx2csv::os::OpenNoWait, target) == 0) {
    // A shared lock: another probe does not count as a writer.
    bool busy = false;
    const bool locked = zqx2csv::os::tryLock(target, zqx2csv::os::LockKind::Shared, busy) == 0 && !busy;
    (void)zqx2csv::os::closeFile(target);
    if (!locked) {
      releaseClaim();
      throw CommandError("cannot write " + name_ + ": another writer has this file open");
    }
  }
}

void PendingOutput::releaseClaim() noexcept {
  if (claimFd_ < 0) return;
  (void)zqx2csv::os::removeFile(claimPath_);  // while still locked, so no later claim is removed
  ::close(claimFd_);
  claimFd_ = -1;
  claimPath_.clear();
}

void PendingOutput::requireRegularFile(const std::string& why) const {
  if (!stream_) return;
  throw CommandError("cannot write " + displayName() +
                     ": it is not a regular file, and " + why);
}

void PendingOutput::holdTemporary() {
  if (stream_ || heldFd_ >= 0) return;
  heldFd_ = os::createHeldFile(temporaryPath_);
  if (heldFd_ < 0) throw CommandError("cannot create " + name_ + ": " + std::strerror(errno));
}

std::FILE* PendingOutput::open() {
  if (standardOutput_) return stdout;
  if (stream_) {
    std::FILE* file = zqx2csv::os::openStream(finalPath_, "wb");
    if (file == nullptr) throw CommandError("cannot create " + name_ + ": " + std::strerror(errno));
    return file;
  }
  holdTemporary();
  // The stream has a descriptor of its own: the held one keeps the lock until the rename.
  const int fd = ::dup(heldFd_);
  std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    throw CommandError("cannot create " + name_ + ": " + std::strerror(error));
  }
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

namespace {

[[noreturn]] void fail(const std::string& what, int error) { throw CommandError(what + ": " + std::strerror(error)); }

}  // namespace

// The data reach the disk before the name does: a power loss leaves the old file or the whole new one.
void PendingOutput::syncTemporary() {
  if (heldFd_ >= 0) {
    if (const int error = os::syncFile(heldFd_)) fail("cannot write " + name_, error);
    return;
  }
  const int fd = ::open(temporaryPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) fail("cannot write " + name_, errno);
  const int error = os::syncFile(fd);
  ::close(fd);
  if (error != 0) fail("cannot write " + name_, error);
}

void PendingOutput::commitWithoutReplacing() {
  syncTemporary();
  // A second name, then the temporary one removed: unlike a rename, the link is refused when the name is taken.
  if (::link(temporaryPath_.c_str(), finalPath_.c_str()) != 0) {
    if (errno == EEXIST) throw CommandError(name_ + " exists; remove it or name another file");
    fail("cannot create " + name_, errno);
  }
  committed_ = true;
  (void)zqx2csv::os::removeFile(temporaryPath_);
  forgetTemporaries();
  if (heldFd_ >= 0) {
    ::close(heldFd_);
    heldFd_ = -1;
  }
  if (const int error = os::syncFolder(finalPath_.parent_path())) fail("cannot sync the folder of " + name_, error);
}

void PendingOutput::commit() {
  syncTemporary();
  // A replaced file keeps its permissions.
  struct stat old {};
  if (::stat(finalPath_.c_str(), &old) == 0 && ::chmod(temporaryPath_.c_str(), old.st_mode & 07777) != 0) {
    fail("cannot set the permissions of " + temporaryPath_.string(), errno);
  }
  if (const int error = zqx2csv::os::replaceFile(temporaryPath_, finalPath_)) {
    fail("cannot rename " + temporaryPath_.string() + " to " + finalPath_.string(), error);
  }
  committed_ = true;
  forgetTemporaries();
  releaseClaim();
  if (heldFd_ >= 0) {
    ::close(heldFd_);
    heldFd_ = -1;
  }
  if (const int error = os::syncFolder(finalPath_.parent_path())) fail("cannot sync the folder of " + name_, error);
}

}  // namespace zqxtool
