// SPDX-License-Identifier: MIT
// Buffers whose size comes from a file's counts: a size that cannot be had is
// a clear error naming what it was for, never std::bad_alloc.
#pragma once

#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "command-line.h"

namespace zqxtool {

// Resizes `buffer` to `count` elements; throws CommandError("N bytes for WHAT: too large").
template <typename T>
void allocateFor(std::vector<T>& buffer, std::uint64_t count, const std::string& what) {
  const std::uint64_t limit = std::numeric_limits<std::size_t>::max() / sizeof(T);
  try {
    if (count > limit || count > buffer.max_size()) throw std::bad_alloc();
    buffer.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    const std::string bytes = count > limit ? std::to_string(count) + " x " + std::to_string(sizeof(T))
                                            : std::to_string(count * sizeof(T));
    throw CommandError(bytes + " bytes for " + what + ": too large");
  }
}

}  // namespace zqxtool
