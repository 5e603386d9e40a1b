// SPDX-License-Identifier: MIT
// The system's own file calls on POSIX systems (Linux, and only calls that
// macOS has too).
#ifndef _WIN32

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/system-calls.h"

namespace zqx::platform {

namespace {

// Carries out the platform's file operations with one POSIX call each where possible, and hands
// them out as a table of functions through defaultSystemCalls. Results keep the POSIX form: a
// negative value for failure with the reason in errno, and short reads or writes passed on as they
// are. Nothing here retries an interrupted call, so that falls to the callers. Both status calls
// fill their result through describe, which runs only after the system call has succeeded.
int systemOpen(const char* path, unsigned flags) {
  // Reading is the default: access bits that match neither of the two tests below leave the file
  // read-only.
  int systemFlags = O_RDONLY;
  if ((flags & OpenAccessMask) == OpenReadWrite) systemFlags = O_RDWR;
  if ((flags & OpenAccessMask) == OpenWriteOnly) systemFlags = O_WRONLY;
  if ((flags & OpenCreate) != 0) systemFlags |= O_CREAT;
  if ((flags & OpenExclusive) != 0) systemFlags |= O_EXCL;
  if ((flags & OpenNoFollow) != 0) systemFlags |= O_NOFOLLOW;
  if ((flags & OpenNoWait) != 0) systemFlags |= O_NONBLOCK;
  // Close-on-exec keeps the descriptor out of programs started later, and O_NOCTTY keeps a
  // terminal opened by name from becoming the controlling one. The mode 0666 counts only when a
  // file is created, and the umask narrows it.
  return ::open(path, systemFlags | O_CLOEXEC | O_NOCTTY, 0666);
}

int systemClose(int fd) { return ::close(fd); }

ByteCount systemRead(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }
ByteCount systemWrite(int fd, const void* buffer, std::size_t size) { return ::write(fd, buffer, size); }

ByteCount systemReadAt(int fd, void* buffer, std::size_t size, FileOffset offset) {
  return ::pread(fd, buffer, size, static_cast<off_t>(offset));
}

ByteCount systemWritePiecesAt(int fd, const Piece* pieces, int count, FileOffset offset) {
  // pwritev refuses more than IOV_MAX pieces, and 1024 bounds the stack used. Of 3000 pieces at
  // most the first 1024 go out in one call, so the caller must go on from the byte count returned.
  iovec parts[IOV_MAX < 1024 ? IOV_MAX : 1024];
  const int batch = count < static_cast<int>(sizeof parts / sizeof parts[0])
                        ? count
                        : static_cast<int>(sizeof parts / sizeof parts[0]);
  for (int i = 0; i < batch; ++i) parts[i] = {pieces[i].data, pieces[i].size};
  return ::pwritev(fd, parts, batch, static_cast<off_t>(offset));
}

FileOffset systemSeek(int fd, FileOffset offset, SeekFrom from) {
  return ::lseek(fd, static_cast<off_t>(offset), from == SeekFrom::Start ? SEEK_SET : SEEK_CUR);
}

int systemTruncate(int fd, FileOffset length) { return ::ftruncate(fd, static_cast<off_t>(length)); }

int systemSync(int fd) { return ::fsync(fd); }

int systemSyncFolder(const char* path) {
  // A bare file name has an empty parent path, which stands for the current folder.
  const int fd = ::open(*path == '\0' ? "." : path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int result = ::fsync(fd);
  // close may overwrite errno, so the reason of a failed fsync is kept across it.
  const int error = errno;
  ::close(fd);
  errno = error;
  return result;
}

int systemLock(int fd, LockKind kind) {
  // flock locks belong to the open file: another open of the same file, even
  // in this process, conflicts.
  return ::flock(fd, (kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
}

int systemRename(const char* from, const char* to) { return std::rename(from, to); }
int systemRemove(const char* path) { return ::unlink(path); }

void describe(const struct stat& from, FileStatus* status) {
  status->kind = S_ISREG(from.st_mode)    ? FileKind::Regular
                 : S_ISDIR(from.st_mode)  ? FileKind::Directory
                 : S_ISFIFO(from.st_mode) ? FileKind::Fifo
                                          : FileKind::Other;
  status->device = static_cast<std::uint64_t>(from.st_dev);
  status->inode = static_cast<std::uint64_t>(from.st_ino);
  status->size = static_cast<FileOffset>(from.st_size);
  // Drops the file type bits and keeps the set-id and sticky bits with the permissions: 0100644
  // becomes 0644.
  status->permissions = static_cast<std::uint32_t>(from.st_mode & 07777);
  status->changeSeconds = static_cast<std::int64_t>(from.st_ctim.tv_sec);
  status->changeNanoseconds = static_cast<std::int64_t>(from.st_ctim.tv_nsec);
}

int systemFileStatus(int fd, FileStatus* status) {
  struct stat found {};
  if (::fstat(fd, &found) != 0) return -1;
  describe(found, status);
  return 0;
}

int systemPathStatus(const char* path, FileStatus* status) {
  struct stat found {};
  // Follows symbolic links: the status is that of the file a link leads to.
  if (::stat(path, &found) != 0) return -1;
  describe(found, status);
  return 0;
}

}  // namespace

const SystemCalls& defaultSystemCalls() {
  // Constant and static, so the reference returned stays valid for the whole run. The designated
  // initializers must keep the order in which SystemCalls declares its members.
  static constexpr SystemCalls calls = {
      .open = systemOpen,
      .close = systemClose,
      .read = systemRead,
      .write = systemWrite,
      .readAt = systemReadAt,
      .writePiecesAt = systemWritePiecesAt,
      .seek = systemSeek,
      .truncate = systemTruncate,
      .sync = systemSync,
      .syncFolder = systemSyncFolder,
      .lock = systemLock,
      .rename = systemRename,
      .remove = systemRemove,
      .fileStatus = systemFileStatus,
      .pathStatus = systemPathStatus,
  };
  return calls;
}

}  // namespace zqx::platform

#endif  // _WIN32
