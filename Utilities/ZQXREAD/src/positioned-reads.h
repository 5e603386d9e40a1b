// SPDX-License-Identifier: MIT
// Positioned reads of the model file, one at a time or many in a batch, and
// the file's identity and change time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace zqx::platform {

// The status of a read: 0, a system error number, or EndOfFile when the file
// ended before every byte asked for was read.
inline constexpr int EndOfFile = -1;

// Reads `bytes` bytes at `offset`, retrying short reads and interruptions.
[[nodiscard]] int readFully(int fd, std::uint64_t offset, unsigned char* destination, std::size_t bytes);

struct RangeRead {
  std::uint64_t offset;
  unsigned char* destination;
  std::size_t bytes;
};

// Reads the ranges one after another with readFully; the status of the first
// that fails, or 0.
[[nodiscard]] int readEach(int fd, std::span<const RangeRead> reads);

// Reads many ranges: through the kernel's submission queue (io_uring) where
// the build has it and the kernel allows it, else one positioned read each.
class BatchReader {
 public:
  BatchReader();
  ~BatchReader();
  BatchReader(const BatchReader&) = delete;
  BatchReader& operator=(const BatchReader&) = delete;

  [[nodiscard]] int read(int fd, std::span<const RangeRead> reads);
  // True once a queue is in use (for tests and benchmarks).
  bool queued() const;

 private:
  struct Queue;
  int giveUpQueue(int fd, std::span<const RangeRead> reads);
  std::unique_ptr<Queue> queue_;
  bool refused_ = false;  // the kernel refused a queue: positioned reads from now on
};

// Which file an open descriptor or a path names, and when it last changed.
struct FileStatus {
  std::uint64_t device = 0;
  std::uint64_t fileIndex = 0;  // inode
  std::uint64_t size = 0;
  std::int64_t changeSeconds = 0;  // status change time (st_ctim)
  std::int64_t changeNanoseconds = 0;
  bool sameFile(const FileStatus& other) const { return device == other.device && fileIndex == other.fileIndex; }
  bool sameChange(const FileStatus& other) const {
    return size == other.size && changeSeconds == other.changeSeconds && changeNanoseconds == other.changeNanoseconds;
  }
};
[[nodiscard]] int statusOf(int fd, FileStatus& status);
[[nodiscard]] int statusOfPath(const std::filesystem::path& path, FileStatus& status);

}  // namespace zqx::platform
