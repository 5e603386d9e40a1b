// SPDX-License-Identifier: MIT
// Many positioned reads of one file in a batch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace zqx::platform {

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
// A test that replaced the positioned read of the call table gets every range
// through its replacement.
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

}  // namespace zqx::platform
