// SPDX-License-Identifier: MIT
// Little-endian loads and stores of the file's integer and float fields.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace zqx::detail {

// True when the file's little-endian byte order is also the host's, so readers can copy stored
// values as they lie instead of converting them one by one.
inline constexpr bool hostIsLittleEndian = std::endian::native == std::endian::little;

// Builds the value from its last byte down to its first, so the result is the same on hosts of
// either byte order and `bytes` needs no alignment. The bytes 01 02 00 00 give 0x0201, which is
// 513. The caller must supply sizeof(Unsigned) readable bytes.
template <typename Unsigned>
Unsigned loadLittleUnsigned(const unsigned char* bytes) {
  Unsigned value = 0;
  for (std::size_t i = sizeof(Unsigned); i-- > 0;) {
    value = static_cast<Unsigned>((value << 8) | bytes[i]);
  }
  return value;
}

// The mirror of loadLittleUnsigned: the lowest byte goes first, so 513 as 32 bits becomes 01 02 00
// 00.
template <typename Unsigned>
void storeLittleUnsigned(unsigned char* bytes, Unsigned value) {
  for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
    bytes[i] = static_cast<unsigned char>(value & 0xFFu);
    value = static_cast<Unsigned>(value >> 8);
  }
}

inline std::uint32_t loadU32(const unsigned char* bytes) { return loadLittleUnsigned<std::uint32_t>(bytes); }
// The bit pattern is kept, not converted: FF FF FF FF reads as -1.
inline std::int32_t loadI32(const unsigned char* bytes) { return std::bit_cast<std::int32_t>(loadU32(bytes)); }
inline float loadF32(const unsigned char* bytes) { return std::bit_cast<float>(loadU32(bytes)); }
inline double loadF64(const unsigned char* bytes) {
  return std::bit_cast<double>(loadLittleUnsigned<std::uint64_t>(bytes));
}

inline void storeU32(unsigned char* bytes, std::uint32_t value) { storeLittleUnsigned(bytes, value); }
inline void storeI32(unsigned char* bytes, std::int32_t value) { storeU32(bytes, std::bit_cast<std::uint32_t>(value)); }
inline void storeF32(unsigned char* bytes, float value) { storeU32(bytes, std::bit_cast<std::uint32_t>(value)); }
inline void storeF64(unsigned char* bytes, double value) {
  storeLittleUnsigned(bytes, std::bit_cast<std::uint64_t>(value));
}

}  // namespace zqx::detail
