// SPDX-License-Identifier: MIT
// Tables of the run: allocated once, with sizes checked for overflow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "run/run-end.h"

namespace zqx2csv {

// The element count of a table with the given extents; an extent below 0
// counts as 0. A product that overflows, or a size that cannot be obtained,
// ends the run with "Runtime memory allocation fails".
inline std::size_t checkedTableSize(std::initializer_list<std::int64_t> extents,
                                    std::size_t elementBytes) {
  std::uint64_t count = 1;
  for (std::int64_t extent : extents) {
    const std::uint64_t e = extent < 0 ? 0 : static_cast<std::uint64_t>(extent);
    if (e != 0 && count > std::numeric_limits<std::uint64_t>::max() / e) raiseTableAllocationError();
    count *= e;
  }
  if (count != 0 && count > std::numeric_limits<std::size_t>::max() / elementBytes / 2)
    raiseTableAllocationError();
  return static_cast<std::size_t>(count);
}

// A vector of `count` value-initialised elements, or the allocation report.
template <typename T, typename Allocator = std::allocator<T>>
std::vector<T, Allocator> allocateTable(std::initializer_list<std::int64_t> extents) {
  const std::size_t count = checkedTableSize(extents, sizeof(T));
  std::vector<T, Allocator> table;
  try {
    table.resize(count);
  } catch (const std::bad_alloc&) {
    raiseTableAllocationError();
  } catch (const std::length_error&) {
    raiseTableAllocationError();
  }
  return table;
}

}  // namespace zqx2csv
