// Temporary name, exclusive lock, rename: the moves that keep a target either
// untouched or valid, and keep two writers from sharing a file.
#include "writer-file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "zqxread/model-writer.h"

namespace zqx::detail {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& what, int error) {
  throw WriteError(path.string() + ": " + what + (error != 0 ? std::string(": ") + std::strerror(error) : ""));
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

// Takes the lock (LOCK_EX or LOCK_SH) without waiting; true when another
// open of the file holds a conflicting one.
bool lockedByAnother(int fd, int operation) {
  // flock locks belong to the open file: another open of the same file, even
  // in this process, conflicts.
  while (::flock(fd, operation | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return true;
  }
  return false;
}

// Refuses a target that is not a regular file, or one that another writer has open.
void requireTargetFree(const std::filesystem::path& target) {
  int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0 && errno == EACCES) fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return;
    fail(target, "cannot open", errno);
  }
  struct stat status {};
  const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  // A shared lock for the probe: two writers probing at once must not see
  // each other's probe as a writer holding the file.
  const bool busy = regular && lockedByAnother(fd, LOCK_SH);
  ::close(fd);  // also drops the probe's lock
  if (!regular) fail(target, "not a regular file", 0);
  if (busy) fail(target, "another writer has this file open", 0);
}

}  // namespace

WriterFile createLockedTemporary(const std::filesystem::path& path) {
  WriterFile file;
  file.target = resolvedTarget(path);
  if (file.target.filename().empty()) fail(path, "not a file name", 0);
  requireTargetFree(file.target);  // before anything is made beside it
  file.temporary = file.target;
  file.temporary.replace_filename("." + file.target.filename().string() + ".zqx-new");

  // A temporary left by a killed writer is taken over; one that a live writer
  // holds is refused. The name is checked again after the lock, because the
  // holder may have renamed its file away in between.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(file.temporary.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) fail(path, "cannot create", errno);
    if (lockedByAnother(fd, LOCK_EX)) {
      ::close(fd);
      fail(path, "another writer is creating this file", 0);
    }
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && ::stat(file.temporary.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino) {
      file.fd = fd;
      break;
    }
    ::close(fd);
  }
  if (file.fd < 0) fail(path, "cannot create: its temporary file keeps changing", 0);
  try {
    struct stat status {};
    if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) fail(path, "not a regular file", 0);
    requireTargetFree(file.target);
    if (::ftruncate(file.fd, 0) != 0) fail(path, "cannot create", errno);
    // A replacement keeps the permissions of the file it replaces.
    struct stat old {};
    if (::stat(file.target.c_str(), &old) == 0 && ::fchmod(file.fd, old.st_mode & 07777) != 0) {
      fail(path, "cannot set the permissions", errno);
    }
  } catch (...) {
    abandon(file);
    throw;
  }
  return file;
}

int syncToDisk(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

namespace {

// The rename itself is durable once the folder is synced. File systems that
// cannot sync a folder (EINVAL) give the rename the durability they have.
int syncFolderOf(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = syncToDisk(fd);
  if (error == EINVAL || error == EROFS) error = 0;
  ::close(fd);
  return error;
}

}  // namespace

void publish(WriterFile& file) {
  if (file.temporary.empty()) return;
  requireTargetFree(file.target);
  if (const int error = syncToDisk(file.fd)) fail(file.target, "cannot sync " + file.temporary.string(), error);
  if (std::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
    fail(file.target, "cannot rename " + file.temporary.string() + " to it", errno);
  }
  file.temporary.clear();
  if (const int error = syncFolderOf(file.target)) fail(file.target, "cannot sync its folder", error);
}

void abandon(WriterFile& file) noexcept {
  if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  file.temporary.clear();
}

WriterFile openLockedExisting(const std::filesystem::path& path) {
  WriterFile file;
  file.target = resolvedTarget(path);
  file.fd = ::open(file.target.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (file.fd < 0) fail(path, "cannot open to append", errno);
  struct stat status {};
  if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(file.fd);
    fail(path, "not a regular file", 0);
  }
  if (lockedByAnother(file.fd, LOCK_EX)) {
    ::close(file.fd);
    fail(path, "another writer has this file open", 0);
  }
  return file;
}

}  // namespace zqx::detail
