// SPDX-License-Identifier: MIT
// Temporary name then rename, or a direct write to a stream that must not be replaced.
#include "pending-output.h"

#include <cerrno>
#include <cstring>

#include "command-line.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/interruptions.h"
#include "platform/process.h"
#include "platform/shared-files.h"
#include "platform/system-calls.h"
#include "platform/temporary-names.h"
#include "platform/utf8-names.h"

namespace zqxtool {

namespace {

namespace fs = std::filesystem;
namespace platform = zqx::platform;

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

// A FIFO or a character device: written in place, never replaced.
bool isStreamKind(const fs::file_status& status) { return fs::is_fifo(status) || fs::is_character_file(status); }

}  // namespace

void removeAbandonedTemporaries(const fs::path& target) {
  const fs::path name = target.filename();
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  for (const fs::directory_entry& entry : entries) {
    if (platform::isTemporaryNameOf(entry.path().filename(), name)) platform::removeIfAbandoned(entry.path());
  }
}

PendingOutput::PendingOutput(const std::string& name) : name_(name) {
  if (name == "-") {
    stream_ = standardOutput_ = true;
    return;
  }
  // A FIFO or a device is written through the name as given: a link to it
  // (/dev/stdout) may name something that is no path, such as a pipe.
  const fs::path given = platform::pathFromUtf8(name);
  std::error_code notFound;
  if (isStreamKind(fs::status(given, notFound))) {
    finalPath_ = given;
    stream_ = true;
    return;
  }
  finalPath_ = followLinks(given, name);
  if (const fs::file_status status = fs::status(finalPath_, notFound); fs::exists(status)) {
    if (isStreamKind(status)) {
      stream_ = true;
      return;
    }
    if (!fs::is_regular_file(status)) throw CommandError("cannot write " + name + ": it exists and is not a regular file");
  }
  if (finalPath_.filename().empty()) throw UsageError("'" + name + "' is not a file name");
  removeAbandonedTemporaries(finalPath_);
  temporaryPath_ = platform::partialOutputPath(finalPath_, platform::processId());
  // A model file written there is built by the library's writer under a temporary of its own.
  const fs::path writerOwn = platform::modelWriterTemporaryPath(temporaryPath_);
  for (const fs::path& path : {temporaryPath_, writerOwn}) {
    if (const int slot = platform::rememberTemporary(path); slot >= 0) cleanupSlots_.push_back(slot);
  }
}

PendingOutput::~PendingOutput() {
  if (!committed_ && !temporaryPath_.empty()) {
    std::error_code ignored;
    fs::remove(temporaryPath_, ignored);
  }
  if (heldFd_ >= 0) (void)platform::closeFile(heldFd_);
  releaseClaim();
  forgetTemporaries();
}

void PendingOutput::forgetTemporaries() noexcept {
  for (const int slot : cleanupSlots_) platform::forgetTemporary(slot);
  cleanupSlots_.clear();
}

namespace {

// Takes an exclusive lock without waiting; false when another open file holds one.
bool lockExclusively(int fd) {
  bool busy = false;
  return platform::tryLock(fd, platform::LockKind::Exclusive, busy) == 0 && !busy;
}

}  // namespace

void PendingOutput::claimAsModelFile() {
  if (stream_ || claimFd_ >= 0) return;
  // A ZQX writer creates its file as ".NAME.zqx-new" and holds a lock on it
  // from creation to close: the same lock keeps two writers of one name apart.
  claimPath_ = platform::modelWriterTemporaryPath(finalPath_);
  int fd = -1;
  if (const int error = platform::openFile(platform::utf8Name(claimPath_).c_str(),
                                              platform::OpenReadWrite | platform::OpenCreate |
                                                  platform::OpenNoFollow,
                                              fd);
      error != 0) {
    claimPath_.clear();
    throw CommandError("cannot create " + name_ + ": " + platform::errorText(error));
  }
  if (!lockExclusively(fd)) {
    (void)platform::closeFile(fd);
    claimPath_.clear();
    throw CommandError("cannot write " + name_ + ": another writer is creating this file");
  }
  claimFd_ = fd;
  if (const int slot = platform::rememberTemporary(claimPath_); slot >= 0) cleanupSlots_.push_back(slot);
  if (int target = -1; platform::openFile(platform::utf8Name(finalPath_).c_str(),
                                              platform::OpenReadOnly | platform::OpenNoWait, target) == 0) {
    // A shared lock: another probe does not count as a writer.
    bool busy = false;
    const bool locked = platform::tryLock(target, platform::LockKind::Shared, busy) == 0 && !busy;
    (void)platform::closeFile(target);
    if (!locked) {
      releaseClaim();
      throw CommandError("cannot write " + name_ + ": another writer has this file open");
    }
  }
}

void PendingOutput::releaseClaim() noexcept {
  if (claimFd_ < 0) return;
  (void)platform::removeFile(claimPath_);  // while still locked, so no later claim is removed
  (void)platform::closeFile(claimFd_);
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
  heldFd_ = platform::createHeldFile(temporaryPath_);
  if (heldFd_ < 0) throw CommandError("cannot create " + name_ + ": " + platform::errorText(errno));
}

std::FILE* PendingOutput::open() {
  if (standardOutput_) return stdout;
  if (stream_) {
    std::error_code notFound;
    if (fs::is_fifo(fs::status(finalPath_, notFound))) return openFifo();
    std::FILE* file = platform::openStream(finalPath_, "wb");
    if (file == nullptr) throw CommandError("cannot create " + name_ + ": " + platform::errorText(errno));
    return file;
  }
  holdTemporary();
  // The stream has a descriptor of its own: the held one keeps the lock until the rename.
  std::FILE* file = platform::openStreamOnCopy(heldFd_, "wb");
  if (file == nullptr) throw CommandError("cannot create " + name_ + ": " + platform::errorText(errno));
  return file;
}

// A FIFO that no process reads is refused at once, as zqx2csv refuses it,
// instead of waiting for a reader that may never come.
std::FILE* PendingOutput::openFifo() {
  int fd = -1;
  if (const int error = platform::openFifoForWriting(platform::utf8Name(finalPath_).c_str(), fd); error != 0) {
    const bool noReader = platform::errorKind(error) == platform::ErrorKind::NoReader;
    throw CommandError("cannot write " + name_ + ": " + (noReader ? "No process is reading the pipe." : platform::errorText(error)));
  }
  std::FILE* file = platform::openStreamOnCopy(fd, "wb");
  const int error = errno;
  (void)platform::closeFile(fd);
  if (file == nullptr) throw CommandError("cannot write " + name_ + ": " + platform::errorText(error));
  return file;
}

void PendingOutput::commit(std::FILE* written) {
  const bool failed = standardOutput_ ? std::fflush(written) != 0 : std::fclose(written) != 0;
  if (failed) {
    throw CommandError("cannot write " + displayName() + ": " + platform::errorText(errno));
  }
  if (stream_) {
    committed_ = true;
    return;
  }
  commit();
}

void PendingOutput::writeWhole(std::string_view bytes) {
  writeWith([&](std::FILE* out) {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
      const int error = errno;
      throw CommandError("cannot write " + displayName() + ": " +
                         (error != 0 ? platform::errorText(error) : std::string("write error")));
    }
  });
}

namespace {

[[noreturn]] void fail(const std::string& what, int error) { throw CommandError(what + ": " + platform::errorText(error)); }

}  // namespace

// The data reach the disk before the name does: a power loss leaves the old file or the whole new one.
void PendingOutput::syncTemporary() {
  if (heldFd_ >= 0) {
    if (const int error = platform::syncFile(heldFd_)) fail("cannot write " + name_, error);
    return;
  }
  // Opened for writing too: Windows syncs only what a handle may write.
  int fd = -1;
  if (const int error = platform::openFile(platform::utf8Name(temporaryPath_).c_str(), platform::OpenReadWrite | platform::OpenNoFollow, fd)) {
    fail("cannot write " + name_, error);
  }
  const int error = platform::syncFile(fd);
  (void)platform::closeFile(fd);
  if (error != 0) fail("cannot write " + name_, error);
}

void PendingOutput::commitWithoutReplacing() {
  syncTemporary();
  if (const int error = platform::renameWithoutReplacing(temporaryPath_, finalPath_)) {
    if (error == EEXIST) throw CommandError(name_ + " exists; remove it or name another file");
    fail("cannot create " + name_, error);
  }
  committed_ = true;
  forgetTemporaries();
  if (heldFd_ >= 0) {
    (void)platform::closeFile(heldFd_);
    heldFd_ = -1;
  }
  if (const int error = platform::syncFolder(finalPath_.parent_path())) fail("cannot sync the folder of " + name_, error);
}

void PendingOutput::commit() {
  syncTemporary();
  // A replaced file keeps its permissions.
  std::error_code notFound;
  if (const fs::file_status old = fs::status(finalPath_, notFound); fs::exists(old)) {
    std::error_code error;
    fs::permissions(temporaryPath_, old.permissions(), fs::perm_options::replace, error);
    if (error) {
      throw CommandError("cannot set the permissions of " + platform::utf8Name(temporaryPath_) + ": " + error.message());
    }
  }
  if (const int error = platform::replaceFile(temporaryPath_, finalPath_)) {
    fail("cannot rename " + platform::utf8Name(temporaryPath_) + " to " + platform::utf8Name(finalPath_), error);
  }
  committed_ = true;
  forgetTemporaries();
  releaseClaim();
  if (heldFd_ >= 0) {
    (void)platform::closeFile(heldFd_);
    heldFd_ = -1;
  }
  if (const int error = platform::syncFolder(finalPath_.parent_path())) fail("cannot sync the folder of " + name_, error);
}

}  // namespace zqxtool
