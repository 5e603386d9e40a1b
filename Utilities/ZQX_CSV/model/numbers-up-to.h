// Counting 1..count for counts up to the largest 32-bit one.
#pragma once

#include <cstdint>
#include <ranges>

namespace zqx2csv {

// The numbers 1, 2, ..., count (none when count is below 1), counted in 64
// bits: a loop "n <= count; ++n" would overflow past a count of 2^31 - 1.
inline auto numbersUpTo(std::int32_t count) {
  return std::views::iota(std::int64_t{1}, std::int64_t{count < 0 ? 0 : count} + 1) |
         std::views::transform([](std::int64_t n) { return static_cast<std::int32_t>(n); });
}

}  // namespace zqx2csv
