// SPDX-License-Identifier: MIT
// What the batched reads do without a system call of their own: a batch read
// one positioned read after another, and the batch reader of the builds that
// have no submission queue (Windows, and POSIX builds without liburing).
#include "positioned-reads.h"

namespace zqx::platform {

int readEach(int fd, std::span<const RangeRead> reads) {
  for (const RangeRead& r : reads) {
    if (const int status = readFully(fd, r.offset, r.destination, r.bytes); status != 0) return status;
  }
  return 0;
}

#ifndef ZQX_HAVE_URING

struct BatchReader::Queue {};
BatchReader::BatchReader() = default;
BatchReader::~BatchReader() = default;
bool BatchReader::queued() const { return false; }
int BatchReader::read(int fd, std::span<const RangeRead> reads) { return readEach(fd, reads); }
int BatchReader::giveUpQueue(int fd, std::span<const RangeRead> reads) { return readEach(fd, reads); }

#endif

}  // namespace zqx::platform
