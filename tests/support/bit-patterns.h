// SPDX-License-Identifier: MIT
// Test support: floating-point values named by their bits, and their bits
// back, for the tables of bit patterns the numeric tests compare.
#pragma once

#include <bit>
#include <cstdint>

namespace zqxtest {

inline float fromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

inline std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }
inline std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

}  // namespace zqxtest
