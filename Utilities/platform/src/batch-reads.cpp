// SPDX-License-Identifier: MIT
// Batches of positioned reads: one read after another, or through io_uring
// where the build has liburing and the kernel allows it.
#include "platform/batch-reads.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/files.h"

#ifdef ZQX_HAVE_URING
#include <liburing.h>
#endif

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

#else

namespace {

// Reads in flight at once; a batch larger than this goes out in rounds.
constexpr unsigned QueueEntries = 64;
// Fewer reads than this go out one at a time: setting a queue up costs more.
constexpr std::size_t QueuedReadsFrom = 8;

// The kernel's queue reads behind the call table's back: only while the
// table's positioned read is the system's own.
bool queueMayRead() { return systemCalls().readAt == defaultSystemCalls().readAt; }

// liburing's calls return the error number negated, errno untouched: as a
// system call for retryInterrupted, which repeats it after an interruption.
template <typename Call>
int uringCall(Call call) {
  return retryInterrupted([&] {
    const int result = call();
    if (result < 0) errno = -result;
    return result;
  });
}

}  // namespace

struct BatchReader::Queue {
  io_uring ring{};
  bool live = false;
  ~Queue() {
    if (live) io_uring_queue_exit(&ring);
  }
};

BatchReader::BatchReader() = default;
BatchReader::~BatchReader() = default;

bool BatchReader::queued() const { return queue_ != nullptr; }

// A queue that fails as a whole is dropped; reading the batch again with
// positioned reads is harmless, since reads change nothing.
int BatchReader::giveUpQueue(int fd, std::span<const RangeRead> reads) {
  queue_.reset();
  refused_ = true;
  return readEach(fd, reads);
}

int BatchReader::read(int fd, std::span<const RangeRead> reads) {
  if (refused_ || reads.size() < QueuedReadsFrom || !queueMayRead()) return readEach(fd, reads);
  if (!queue_) {
    auto queue = std::make_unique<Queue>();
    const int status = io_uring_queue_init(QueueEntries, &queue->ring, 0);
    if (status < 0) {  // ENOSYS, EPERM (a sandbox), ENOMEM: plain reads serve as well
      refused_ = true;
      return readEach(fd, reads);
    }
    queue->live = true;
    queue_ = std::move(queue);
  }
  io_uring& ring = queue_->ring;
  for (std::size_t start = 0; start < reads.size();) {
    const std::size_t round = std::min<std::size_t>(QueueEntries, reads.size() - start);
    for (std::size_t k = 0; k < round; ++k) {
      const RangeRead& r = reads[start + k];
      io_uring_sqe* entry = io_uring_get_sqe(&ring);
      io_uring_prep_read(entry, fd, r.destination, static_cast<unsigned>(r.bytes), r.offset);
      io_uring_sqe_set_data64(entry, start + k);
    }
    // After an interruption the entries are submitted already: the retry only waits.
    unsigned waitFor = static_cast<unsigned>(round);
    const int submitted = uringCall([&] { return io_uring_submit_and_wait(&ring, std::exchange(waitFor, 0u)); });
    if (submitted < 0) return giveUpQueue(fd, reads);
    int status = 0;
    for (std::size_t k = 0; k < round; ++k) {
      io_uring_cqe* done = nullptr;
      const int waited = uringCall([&] { return io_uring_wait_cqe(&ring, &done); });
      if (waited < 0) return giveUpQueue(fd, reads);
      const auto index = static_cast<std::size_t>(io_uring_cqe_get_data64(done));
      const int result = done->res;
      io_uring_cqe_seen(&ring, done);
      if (status != 0) continue;  // still reap the round so the queue stays empty
      const RangeRead& r = reads[index];
      if (result == -EINVAL || result == -EOPNOTSUPP) {  // a kernel without queued reads
        refused_ = true;
        status = readFully(fd, r.offset, r.destination, r.bytes);
      } else if (result < 0 && result != -EINTR && result != -EAGAIN) {
        status = -result;
      } else {  // a short or interrupted read is finished by positioned reads
        const auto got = static_cast<std::size_t>(std::max(result, 0));
        if (got < r.bytes) status = readFully(fd, r.offset + got, r.destination + got, r.bytes - got);
      }
    }
    if (status != 0) return status;
    start += round;
  }
  return 0;
}

#endif  // ZQX_HAVE_URING

}  // namespace zqx::platform
