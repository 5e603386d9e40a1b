// SPDX-License-Identifier: MIT
// The file calls that finish what they start, over the table of calls in force.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "platform/console.h"
#include "platform/interruptions.h"
#include "platform/utf8-names.h"

namespace zqx::platform {

namespace {

constexpr auto LargestOffset = static_cast<std::uint64_t>(std::numeric_limits<FileOffset>::max());

int statusOf(int result) { return result == 0 ? 0 : lastError(); }

}  // namespace

int openFile(const char* path, unsigned flags, int& fd) {
  fd = retryInterrupted([&] { return systemCalls().open(path, flags); });
  return fd >= 0 ? 0 : lastError();
}

int openFile(const std::filesystem::path& path, unsigned flags, int& fd) {
  return openFile(utf8Name(path).c_str(), flags, fd);
}

int closeFile(int fd) {
  errno = 0;
  // A close interrupted by a signal has still released the descriptor: no retry.
  if (systemCalls().close(fd) == 0 || errno == EINTR) return 0;
  return lastError();
}

int writeAll(int fd, std::string_view bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    const ByteCount n = retryInterrupted(
        [&]() -> ByteCount {
          if (interruptionUnanswered()) {
            errno = EINTR;
            return -1;
          }
          std::size_t piece = bytes.size() - written;
          if (interruption() != 0) {
            // Completing the records of an interrupted run never waits for a pipe
            // whose reader has stopped: the run must end on the user's signal.
            // Pieces small enough to go into a pipe that has room at once.
            if (!writableWithoutWaiting(fd)) {
              errno = EAGAIN;
              return -1;
            }
            piece = std::min(piece, PipeRoomWhenWritable);
          }
          return systemCalls().write(fd, bytes.data() + written, piece);
        },
        // A signal the run has not answered ends the write; any other is retried.
        [] { return !interruptionUnanswered(); });
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n == 0) {
      return ENOSPC;
    } else {
      return lastError();
    }
  }
  return 0;
}

int readSome(int fd, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  const unsigned before = interruptionsSoFar();
  const ByteCount n = retryInterrupted(
      [&]() -> ByteCount {
        // An interrupted run reads nothing more: a read that waits for input
        // would not be woken by a signal that has already come.
        if (interruption() != 0) {
          errno = EINTR;
          return -1;
        }
        return systemCalls().read(fd, buffer, size);
      },
      // A stray signal is retried; the user's interruption ends the read.
      [&] { return interruptionsSoFar() == before && interruption() == 0; });
  if (n < 0) return lastError();
  got = static_cast<std::size_t>(n);
  return 0;
}

int readFully(int fd, std::uint64_t offset, unsigned char* destination, std::size_t bytes) {
  std::size_t got = 0;
  while (got < bytes) {
    if (offset + got > LargestOffset) return EFBIG;
    const ByteCount n = retryInterrupted([&] {
      return systemCalls().readAt(fd, destination + got, bytes - got, static_cast<FileOffset>(offset + got));
    });
    if (n < 0) return lastError();
    if (n == 0) return EndOfFile;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int writePiecesAt(int fd, Piece* pieces, int count, std::uint64_t offset) {
  while (count > 0 && pieces[0].size == 0) {
    ++pieces;
    --count;
  }
  while (count > 0) {
    if (offset > LargestOffset) return EFBIG;
    const int batch = count < MaxPieces ? count : MaxPieces;
    const ByteCount written = retryInterrupted(
        [&] { return systemCalls().writePiecesAt(fd, pieces, batch, static_cast<FileOffset>(offset)); });
    if (written < 0) return lastError();
    if (written == 0) return EIO;
    auto remaining = static_cast<std::size_t>(written);
    offset += remaining;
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

int truncateFile(int fd, FileOffset length) {
  return statusOf(retryInterrupted([&] { return systemCalls().truncate(fd, length); }));
}

int currentOffset(int fd, FileOffset& offset) {
  offset = retryInterrupted([&] { return systemCalls().seek(fd, 0, SeekFrom::Current); });
  return offset < 0 ? lastError() : 0;
}

int seekTo(int fd, FileOffset offset) {
  return retryInterrupted([&] { return systemCalls().seek(fd, offset, SeekFrom::Start); }) < 0 ? lastError() : 0;
}

int fileStatus(int fd, FileStatus& status) {
  return statusOf(retryInterrupted([&] { return systemCalls().fileStatus(fd, &status); }));
}

int pathStatus(const char* path, FileStatus& status) {
  return statusOf(retryInterrupted([&] { return systemCalls().pathStatus(path, &status); }));
}

int pathStatus(const std::filesystem::path& path, FileStatus& status) {
  return pathStatus(utf8Name(path).c_str(), status);
}

int syncFile(int fd) { return statusOf(retryInterrupted([&] { return systemCalls().sync(fd); })); }

int syncFolder(const std::filesystem::path& folder) {
  const std::string name = utf8Name(folder);
  int error = statusOf(retryInterrupted([&] { return systemCalls().syncFolder(name.c_str()); }));
  // Some file systems cannot sync a folder; the rename is then as safe as they make it.
  if (error == EINVAL || error == EROFS) error = 0;
  return error;
}

int tryLock(int fd, LockKind kind, bool& busy) {
  busy = false;
  if (retryInterrupted([&] { return systemCalls().lock(fd, kind); }) == 0) return 0;
  if (errno == EWOULDBLOCK) {
    busy = true;
    return 0;
  }
  return lastError();
}

int replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::string source = utf8Name(from);
  const std::string target = utf8Name(to);
  return statusOf(retryInterrupted([&] { return systemCalls().rename(source.c_str(), target.c_str()); }));
}

int removeFile(const std::filesystem::path& path) {
  const std::string name = utf8Name(path);
  return statusOf(retryInterrupted([&] { return systemCalls().remove(name.c_str()); }));
}

}  // namespace zqx::platform
