// Positioned gathered writes, continued until every byte is on its way.
#include "write-all.h"

#include <climits>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace zqx::detail {

// Calls pwritev until no parts remain, moving the offset and the front of the list past what each
// call took. The caller's iovec array is altered on the way, so it cannot be reused afterwards.
int writeAllAt(int fd, iovec* parts, int partCount, std::uint64_t offset) {
  while (partCount > 0 && parts[0].iov_len == 0) {
    ++parts;
    --partCount;
  }
  while (partCount > 0) {
    if (offset > static_cast<std::uint64_t>(LLONG_MAX)) return EFBIG;
    const int batch = partCount < IOV_MAX ? partCount : IOV_MAX;
    const ssize_t written = ::pwritev(fd, parts, batch, static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this, a call that makes no progress would repeat forever.
    if (written == 0) return EIO;
    auto remaining = static_cast<std::size_t>(written);
    offset += remaining;
    while (partCount > 0 && remaining >= parts[0].iov_len) {
      remaining -= parts[0].iov_len;
      ++parts;
      --partCount;
    }
    // With parts of 10 and 20 bytes and 15 written, the second part resumes 5 bytes in, with 15
    // left.
    if (remaining > 0) {
      parts[0].iov_base = static_cast<char*>(parts[0].iov_base) + remaining;
      parts[0].iov_len -= remaining;
    }
    while (partCount > 0 && parts[0].iov_len == 0) {
      ++parts;
      --partCount;
    }
  }
  return 0;
}

}  // namespace zqx::detail
