// SPDX-License-Identifier: MIT
// The library's operating-system calls on POSIX systems (Linux, and only calls
// that macOS has too).
#ifndef _WIN32

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform-io.h"
#include "zqxread-internal/retry-interrupted.h"

namespace zqx::platform {

namespace {

using system::lastError;
using system::retryInterrupted;

FileInfo infoOf(const struct stat& status) {
  FileInfo info;
  info.regular = S_ISREG(status.st_mode);
  info.size = static_cast<std::uint64_t>(status.st_size);
  info.device = static_cast<std::uint64_t>(status.st_dev);
  info.inode = static_cast<std::uint64_t>(status.st_ino);
  // The mask keeps the permission bits together with set-user-ID, set-group-ID and sticky, and
  // drops the file type.
  info.permissions = static_cast<std::uint32_t>(status.st_mode & 07777);
  return info;
}

int openWith(const std::filesystem::path& path, int flags, int& fd) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a partner, O_NOCTTY keeps a terminal
  // from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of programs started
  // later. The mode 0666 matters only with O_CREAT and is reduced by the umask.
  fd = retryInterrupted([&] { return ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666); });
  return fd >= 0 ? 0 : lastError();
}

// The parts of a batch as the system wants them.
int toSystemPieces(const Piece* pieces, int count, iovec* out) {
  // The system refuses a call with more than IOV_MAX parts, so the caller gets back how many were
  // taken.
  const int batch = count < IOV_MAX ? count : IOV_MAX;
  for (int i = 0; i < batch; ++i) out[i] = {pieces[i].data, pieces[i].size};
  return batch;
}

}  // namespace

int openFile(const std::filesystem::path& path, OpenMode mode, int& fd) {
  switch (mode) {
    case OpenMode::ReadShared:
      return openWith(path, O_RDONLY, fd);
    case OpenMode::Probe: {
      const int error = openWith(path, O_RDONLY, fd);
      // A file that may be written but not read can still be opened this way; any other error is
      // returned as it is.
      return error == EACCES ? openWith(path, O_WRONLY, fd) : error;
    }
    case OpenMode::ReadWrite:
      return openWith(path, O_RDWR, fd);
    case OpenMode::CreateNoFollow:
      // Neither O_EXCL nor O_TRUNC is given: an existing file is opened with its content intact. A
      // symbolic link as the last part of the path makes the open fail.
      return openWith(path, O_RDWR | O_CREAT | O_NOFOLLOW, fd);
  }
  // Reached only with a value that is none of the enumerators.
  fd = -1;
  return EINVAL;
}

int closeFile(int fd) {
  errno = 0;
  // A close interrupted by a signal has still released the descriptor: no retry.
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return lastError();
}

int fileInfo(int fd, FileInfo& info) {
  struct stat status {};
  if (retryInterrupted([&] { return ::fstat(fd, &status); }) != 0) return lastError();
  info = infoOf(status);
  return 0;
}

int pathInfo(const std::filesystem::path& path, FileInfo& info) {
  struct stat status {};
  // stat follows symbolic links, so the result describes the file the path leads to, not the link.
  if (retryInterrupted([&] { return ::stat(path.c_str(), &status); }) != 0) return lastError();
  info = infoOf(status);
  return 0;
}

// Reads until count bytes are there or the file ends. The end is no error: asking for 100 bytes
// with 60 left returns 0 with got at 60, so callers must look at got. After an error got still
// tells how much arrived before it.
int readAt(int fd, void* buffer, std::size_t count, std::uint64_t offset, std::size_t& got) {
  got = 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (got < count) {
    if (offset + got > static_cast<std::uint64_t>(LLONG_MAX)) return EFBIG;
    const ssize_t n = retryInterrupted(
        [&] { return ::pread(fd, bytes + got, count - got, static_cast<off_t>(offset + got)); });
    if (n < 0) return lastError();
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

// Makes a single system call, unlike readAt(), so got can be short before the end of the file, and
// pieces beyond the batch limit are not read. The caller has to continue from got.
int readPiecesAt(int fd, const Piece* pieces, int count, std::uint64_t offset, std::size_t& got) {
  got = 0;
  if (count <= 0) return 0;
  if (offset > static_cast<std::uint64_t>(LLONG_MAX)) return EFBIG;
  iovec parts[MaxPieces];
  const int batch = toSystemPieces(pieces, count < MaxPieces ? count : MaxPieces, parts);
  const ssize_t n = retryInterrupted([&] { return ::preadv(fd, parts, batch, static_cast<off_t>(offset)); });
  if (n < 0) return lastError();
  got = static_cast<std::size_t>(n);
  return 0;
}

// Writes everything or returns an error, over as many calls as that takes. The array is used up on
// the way: data and size of a partly written piece are moved forward, so callers cannot use their
// pieces again.
int writePiecesAt(int fd, Piece* pieces, int count, std::uint64_t offset) {
  iovec parts[MaxPieces];
  // With empty pieces in front gone, a call that writes 0 bytes can only mean that nothing moves.
  while (count > 0 && pieces[0].size == 0) {
    ++pieces;
    --count;
  }
  while (count > 0) {
    if (offset > static_cast<std::uint64_t>(LLONG_MAX)) return EFBIG;
    const int batch = toSystemPieces(pieces, count < MaxPieces ? count : MaxPieces, parts);
    const ssize_t written =
        retryInterrupted([&] { return ::pwritev(fd, parts, batch, static_cast<off_t>(offset)); });
    if (written < 0) return lastError();
    // Without this the loop would repeat the same call forever.
    if (written == 0) return EIO;
    auto remaining = static_cast<std::size_t>(written);
    offset += remaining;
    // Takes the written bytes off the pieces. With pieces of 8 and 400 bytes and 108 written, the
    // first is finished and the second continues 100 bytes further with 300 left.
    while (count > 0 && remaining >= pieces[0].size) {
      remaining -= pieces[0].size;
      ++pieces;
      --count;
    }
    if (remaining > 0) {
      pieces[0].data = static_cast<char*>(pieces[0].data) + remaining;
      pieces[0].size -= remaining;
    }
    while (count > 0 && pieces[0].size == 0) {
      ++pieces;
      --count;
    }
  }
  return 0;
}

int truncateFile(int fd, std::uint64_t length) {
  if (length > static_cast<std::uint64_t>(LLONG_MAX)) return EFBIG;
  if (retryInterrupted([&] { return ::ftruncate(fd, static_cast<off_t>(length)); }) != 0) return lastError();
  return 0;
}

int syncFile(int fd) {
  if (retryInterrupted([&] { return ::fsync(fd); }) != 0) return lastError();
  return 0;
}

int syncFolder(const std::filesystem::path& folder) {
  // The folder part of a bare file name is empty and stands for the current folder.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return lastError();
  int error = syncFile(fd);
  // Some file systems cannot sync a folder and answer with these codes; that is not treated as a
  // failure.
  if (error == EINVAL || error == EROFS) error = 0;
  ::close(fd);
  return error;
}

int copyPermissions(int fd, const FileInfo& like) {
  // fchmod sets the bits exactly, without the umask that applies when a file is created.
  if (retryInterrupted([&] { return ::fchmod(fd, static_cast<mode_t>(like.permissions)); }) != 0) return lastError();
  return 0;
}

// A lock held elsewhere is not an error: the call returns 0 at once with busy set, so the lock is
// held only if the result is 0 and busy is false.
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
  // rename replaces an existing target in one step, so others see the old file or the new one.
  // Both paths must be on the same file system.
  if (retryInterrupted([&] { return std::rename(from.c_str(), to.c_str()); }) != 0) return lastError();
  return 0;
}

int removeFile(const std::filesystem::path& path) {
  // Only the name goes; a descriptor that is still open keeps working, which lets
  // ModelWriter::close() remove the file before closing it.
  if (retryInterrupted([&] { return ::unlink(path.c_str()); }) != 0) return lastError();
  return 0;
}

void adviseSequentialReading(int fd) noexcept {
#ifdef POSIX_FADV_SEQUENTIAL
  // Offset 0 and length 0 mean the whole file. This is only a hint, so its result does not matter.
  if (fd >= 0) (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#else
  (void)fd;
#endif
}

std::string errorText(int error) { return std::strerror(error); }

bool isMissing(int error) { return error == ENOENT; }
bool isAccessDenied(int error) { return error == EACCES || error == EPERM; }

}  // namespace zqx::platform

#endif  // _WIN32
