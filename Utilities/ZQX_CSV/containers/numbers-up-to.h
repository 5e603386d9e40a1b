// SPDX-License-Identifier: MIT
// Counting 1..count for counts up to the largest 32-bit one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zqx2csv {

// The numbers 1, 2, ..., count (none when count is below 1), counted in 64
// bits: a loop "n <= count; ++n" would overflow past a count of 2^31 - 1.
class NumbersUpTo {
 public:
  class Iterator {
   public:
    explicit constexpr Iterator(std::int64_t n) : n_(n) {}
    constexpr std::int32_t operator*() const { return static_cast<std::int32_t>(n_); }
    constexpr Iterator& operator++() {
      ++n_;
      return *this;
    }
    constexpr bool operator==(const Iterator&) const = default;

   private:
    std::int64_t n_;
  };

  explicit constexpr NumbersUpTo(std::int32_t count) : end_(std::int64_t{count < 0 ? 0 : count} + 1) {}
  constexpr Iterator begin() const { return Iterator(1); }
  constexpr Iterator end() const { return Iterator(end_); }
  constexpr std::size_t size() const { return static_cast<std::size_t>(end_ - 1); }
  constexpr bool empty() const { return end_ == 1; }
  // Only for a count of at least 1.
  constexpr std::int32_t front() const { return 1; }
  constexpr std::int32_t back() const { return static_cast<std::int32_t>(end_ - 1); }
  constexpr std::int32_t operator[](std::size_t index) const { return static_cast<std::int32_t>(index + 1); }

 private:
  std::int64_t end_;
};

inline constexpr NumbersUpTo numbersUpTo(std::int32_t count) { return NumbersUpTo(count); }

}  // namespace zqx2csv
