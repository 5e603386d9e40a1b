// SPDX-License-Identifier: MIT
// Positioned and batched reads and file status on POSIX systems; batches go
// through io_uring when the build has liburing and the kernel allows it.
#ifndef _WIN32

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "positioned-reads.h"

#ifdef ZQX_HAVE_URING
#include <liburing.h>
#endif

namespace zqx::platform {

int readFully(int fd, std::uint64_t offset, unsigned char* destination, std::size_t bytes) {
  std::size_t got = 0;
  while (got < bytes) {
    const ssize_t n = ::pread(fd, destination + got, bytes - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EndOfFile;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

#ifdef ZQX_HAVE_URING

// Reads in flight at once; a batch larger than this goes out in rounds.
constexpr unsigned QueueEntries = 64;
// Fewer reads than this go out one at a time: setting a queue up costs more.
constexpr std::size_t QueuedReadsFrom = 8;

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
  if (refused_ || reads.size() < QueuedReadsFrom) return readEach(fd, reads);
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
    int submitted = io_uring_submit_and_wait(&ring, static_cast<unsigned>(round));
    while (submitted == -EINTR) submitted = io_uring_submit_and_wait(&ring, 0);
    if (submitted < 0) return giveUpQueue(fd, reads);
    int status = 0;
    for (std::size_t k = 0; k < round; ++k) {
      io_uring_cqe* done = nullptr;
      int waited = io_uring_wait_cqe(&ring, &done);
      while (waited == -EINTR) waited = io_uring_wait_cqe(&ring, &done);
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

#endif  // ZQX_HAVE_URING (without it, the batch reader of positioned-reads.cpp)

namespace {

void fill(const struct stat& from, FileStatus& status) {
  status.device = static_cast<std::uint64_t>(from.st_dev);
  status.fileIndex = static_cast<std::uint64_t>(from.st_ino);
  status.size = static_cast<std::uint64_t>(from.st_size);
  status.changeSeconds = static_cast<std::int64_t>(from.st_ctim.tv_sec);
  status.changeNanoseconds = static_cast<std::int64_t>(from.st_ctim.tv_nsec);
}

}  // namespace

int statusOf(int fd, FileStatus& status) {
  struct stat from {};
  if (::fstat(fd, &from) != 0) return errno;
  fill(from, status);
  return 0;
}

int statusOfPath(const std::filesystem::path& path, FileStatus& status) {
  struct stat from {};
  if (::stat(path.c_str(), &from) != 0) return errno;
  fill(from, status);
  return 0;
}

}  // namespace zqx::platform

#endif
