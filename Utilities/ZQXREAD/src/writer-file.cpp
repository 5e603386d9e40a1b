// SPDX-License-Identifier: MIT
// Temporary name, exclusive lock, rename: the moves that keep a target either
// untouched or valid, and keep two writers from sharing a file.
#include "writer-file.h"

#include "platform/files.h"
#include "platform/temporary-names.h"
#include "zqxread/model-writer.h"

namespace zqx::detail {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& what, int error) {
  throw WriteError(path.string() + ": " + what + (error != 0 ? ": " + platform::errorText(error) : ""));
}

// A link is followed to the file it names, so the link itself stays.
std::filesystem::path resolvedTarget(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::is_symlink(path, error)) {
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (!error) return resolved;
  }
  return path;
}

// Takes the lock without waiting; true when another open of the file holds a
// conflicting one (or the lock cannot be had at all).
bool lockedByAnother(int fd, platform::LockKind kind) {
  bool busy = false;
  return platform::tryLock(fd, kind, busy) != 0 || busy;
}

// Opens a file to look at it: read only, or write only when reading is refused.
int openToProbe(const std::filesystem::path& target, int& fd) {
  constexpr unsigned Probe = platform::OpenNoWait | platform::OpenFolders;
  const int error = platform::openFile(target, platform::OpenReadOnly | Probe, fd);
  return error == EACCES ? platform::openFile(target, platform::OpenWriteOnly | Probe, fd) : error;
}

// Refuses a target that is not a regular file, or one that another writer has open.
void requireTargetFree(const std::filesystem::path& target) {
  int fd = -1;
  if (const int error = openToProbe(target, fd); error != 0) {
    if (platform::errorKind(error) == platform::ErrorKind::NotFound) return;
    fail(target, "cannot open", error);
  }
  platform::FileStatus status;
  const bool regular = platform::fileStatus(fd, status) == 0 && status.regular();
  // A shared lock for the probe: two writers probing at once must not see
  // each other's probe as a writer holding the file.
  const bool busy = regular && lockedByAnother(fd, platform::LockKind::Shared);
  (void)platform::closeFile(fd);  // also drops the probe's lock
  if (!regular) fail(target, "not a regular file", 0);
  if (busy) fail(target, "another writer has this file open", 0);
}

// For reading and writing, created when missing; a link is refused.
constexpr unsigned CreateNoFollow =
    platform::OpenReadWrite | platform::OpenCreate | platform::OpenNoFollow | platform::OpenNoWait;

}  // namespace

WriterFile createLockedTemporary(const std::filesystem::path& path) {
  WriterFile file;
  file.target = resolvedTarget(path);
  if (file.target.filename().empty()) fail(path, "not a file name", 0);
  requireTargetFree(file.target);  // before anything is made beside it
  file.temporary = platform::modelWriterTemporaryPath(file.target);

  // A temporary left by a killed writer is taken over; one that a live writer
  // holds is refused. The name is checked again after the lock, because the
  // holder may have renamed its file away in between.
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = -1;
    if (const int error = platform::openFile(file.temporary, CreateNoFollow, fd); error != 0) {
      fail(path, "cannot create", error);
    }
    if (lockedByAnother(fd, platform::LockKind::Exclusive)) {
      (void)platform::closeFile(fd);
      fail(path, "another writer is creating this file", 0);
    }
    platform::FileStatus opened;
    platform::FileStatus named;
    if (platform::fileStatus(fd, opened) == 0 && platform::pathStatus(file.temporary, named) == 0 &&
        opened.sameFile(named)) {
      file.fd = fd;
      break;
    }
    (void)platform::closeFile(fd);
  }
  if (file.fd < 0) fail(path, "cannot create: its temporary file keeps changing", 0);
  try {
    platform::FileStatus status;
    if (platform::fileStatus(file.fd, status) != 0 || !status.regular()) fail(path, "not a regular file", 0);
    requireTargetFree(file.target);
    if (const int error = platform::truncateFile(file.fd, 0); error != 0) fail(path, "cannot create", error);
    // A replacement keeps the permissions of the file it replaces.
    if (platform::FileStatus old; platform::pathStatus(file.target, old) == 0) {
      if (const int error = platform::copyPermissions(file.fd, old); error != 0) {
        fail(path, "cannot set the permissions", error);
      }
    }
  } catch (...) {
    abandon(file);
    throw;
  }
  return file;
}

void publish(WriterFile& file) {
  if (file.temporary.empty()) return;
  requireTargetFree(file.target);
  if (const int error = platform::syncFile(file.fd)) fail(file.target, "cannot sync " + file.temporary.string(), error);
  if (const int error = platform::replaceFile(file.temporary, file.target); error != 0) {
    fail(file.target, "cannot rename " + file.temporary.string() + " to it", error);
  }
  file.temporary.clear();
  if (const int error = platform::syncFolder(file.target.parent_path())) fail(file.target, "cannot sync its folder", error);
}

void abandon(WriterFile& file) noexcept {
  if (!file.temporary.empty()) (void)platform::removeFile(file.temporary);
  if (file.fd >= 0) (void)platform::closeFile(file.fd);
  file.fd = -1;
  file.temporary.clear();
}

WriterFile openLockedExisting(const std::filesystem::path& path) {
  WriterFile file;
  file.target = resolvedTarget(path);
  constexpr unsigned ReadWrite = platform::OpenReadWrite | platform::OpenNoWait;
  if (const int error = platform::openFile(file.target, ReadWrite, file.fd); error != 0) {
    fail(path, "cannot open to append", error);
  }
  platform::FileStatus status;
  if (platform::fileStatus(file.fd, status) != 0 || !status.regular()) {
    (void)platform::closeFile(file.fd);
    fail(path, "not a regular file", 0);
  }
  if (lockedByAnother(file.fd, platform::LockKind::Exclusive)) {
    (void)platform::closeFile(file.fd);
    fail(path, "another writer has this file open", 0);
  }
  return file;
}

}  // namespace zqx::detail
