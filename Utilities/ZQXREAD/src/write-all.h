// Positioned writes that finish what they start: short writes are continued,
// interrupted writes retried.
#pragma once

#include <sys/uio.h>

#include <cstdint>

namespace zqx::detail {

// Writes every byte of `parts` at `offset`; returns 0, or the errno of the failure.
int writeAllAt(int fd, iovec* parts, int partCount, std::uint64_t offset);

}  // namespace zqx::detail
