// Temporary name then rename, or a direct write to a stream that must not be replaced.
#include "pending-output.h"

#include <cerrno>

#include "command-line.h"
#include "records/os-file.h"

namespace zqxtool {

namespace {

namespace fs = std::filesystem;
namespace os = zqx2csv::os;

// Follows a chain of symbolic links to the name they finally point at, which
// may not exist yet (a dangling link creates the file it names).
fs::path followLinks(fs::path path, const std::string& name) {
  for (int hops = 0;; ++hops) {
    std::error_code notFound;
    if (!fs::is_symlink(fs::symlink_status(path, notFound))) return path;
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
  finalPath_ = followLinks(os::pathFromUtf8(name), name);
  std::error_code notFound;
  if (const fs::file_status status = fs::status(finalPath_, notFound); fs::exists(status)) {
    if (fs::is_fifo(status) || fs::is_character_file(status)) {
      stream_ = true;
      return;
    }
    if (!fs::is_regular_file(status)) throw CommandError("cannot write " + name + ": it exists and is not a regular file");
  }
  if (finalPath_.filename().empty()) throw UsageError("'" + name + "' is not a file name");
  temporaryPath_ = finalPath_;
  temporaryPath_.replace_filename("." + finalPath_.filename().string() + ".partial-" + std::to_string(os::processId()));
}

PendingOutput::~PendingOutput() {
  if (!committed_ && !temporaryPath_.empty()) {
    std::error_code ignored;
    fs::remove(temporaryPath_, ignored);
  }
  releaseClaim();
}

namespace {

// Takes a lock without waiting; false when another open file holds a
// conflicting one (or no lock can be had).
bool lockWithoutWaiting(int fd, os::LockKind kind) {
  bool busy = false;
  return os::tryLock(fd, kind, busy) == 0 && !busy;
}

}  // namespace

void PendingOutput::claimAsModelFile() {
  if (stream_ || claimFd_ >= 0) return;
  // A ZQX writer creates its file as ".NAME.zqx-new" and holds a lock on it
  // from creation to close: the same lock keeps two writers of one name apart.
  claimPath_ = finalPath_;
  claimPath_.replace_filename("." + finalPath_.filename().string() + ".zqx-new");
  int fd = -1;
  if (const int error = os::openFile(os::utf8Name(claimPath_).c_str(),
                                     os::OpenReadWrite | os::OpenCreate | os::OpenNoFollow, fd);
      error != 0) {
    claimPath_.clear();
    throw CommandError("cannot create " + name_ + ": " + os::errorText(error));
  }
  if (!lockWithoutWaiting(fd, os::LockKind::Exclusive)) {
    (void)os::closeFile(fd);
    claimPath_.clear();
    throw CommandError("cannot write " + name_ + ": another writer is creating this file");
  }
  claimFd_ = fd;
  if (int target = -1; os::openFile(os::utf8Name(finalPath_).c_str(), os::OpenReadOnly | os::OpenNoWait, target) == 0) {
    // A shared lock: another probe does not count as a writer.
    const bool locked = lockWithoutWaiting(target, os::LockKind::Shared);
    (void)os::closeFile(target);
    if (!locked) {
      releaseClaim();
      throw CommandError("cannot write " + name_ + ": another writer has this file open");
    }
  }
}

void PendingOutput::releaseClaim() noexcept {
  if (claimFd_ < 0) return;
  (void)os::removeFile(claimPath_);  // while still locked, so no later claim is removed
  (void)os::closeFile(claimFd_);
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
  std::FILE* file = os::openStream(path, "wb");
  if (file == nullptr) throw CommandError("cannot create " + name_ + ": " + os::errorText(errno));
  return file;
}

void PendingOutput::commit(std::FILE* written) {
  const bool failed = standardOutput_ ? std::fflush(written) != 0 : std::fclose(written) != 0;
  if (failed) {
    throw CommandError("cannot write " + displayName() + ": " + os::errorText(errno));
  }
  if (stream_) {
    committed_ = true;
    return;
  }
  commit();
}

void PendingOutput::commit() {
  if (const int error = os::replaceFile(temporaryPath_, finalPath_); error != 0) {
    throw CommandError("cannot rename " + os::utf8Name(temporaryPath_) + " to " + os::utf8Name(finalPath_) + ": " +
                       os::errorText(error));
  }
  committed_ = true;
  releaseClaim();
}

}  // namespace zqxtool
