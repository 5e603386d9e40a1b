// SPDX-License-Identifier: MIT
// The ZQX file's fixed sizes, its header fields, and the offsets of the
// variable table and the step records, all computed in 64-bit arithmetic.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "zqxread/export.h"

namespace zqx {

// 0x89 "ZQX" CR LF 0x1A LF: a text-mode copy or a 7-bit channel breaks it at once.
inline constexpr std::array<unsigned char, 8> Magic{0x89, 'Z', 'Q', 'X', 0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr std::uint32_t FormatVersion = 1;
inline constexpr std::uint32_t HeaderBytes = 128;
inline constexpr std::uint32_t TextFieldBytes = 30;  // a variable name, or its description
inline constexpr std::uint32_t VariableEntryBytes = 2 * TextFieldBytes;
inline constexpr std::uint32_t StepTimeBytes = 8;
inline constexpr std::uint32_t ValueBytes = 4;

// Byte offsets of the header fields.
namespace header_offset {
inline constexpr std::uint32_t formatVersion = 8;
inline constexpr std::uint32_t headerBytes = 12;
inline constexpr std::uint32_t segmentCount = 16;
inline constexpr std::uint32_t variableCount = 20;
inline constexpr std::uint32_t stepCount = 24;
inline constexpr std::uint32_t referenceDate = 28;
inline constexpr std::uint32_t flags = 52;
inline constexpr std::uint32_t startTime = 56;
inline constexpr std::uint32_t endTime = 64;
inline constexpr std::uint32_t reserved = 72;
}  // namespace header_offset

struct DateTime {
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  bool operator==(const DateTime&) const = default;
};

struct Header {
  std::uint32_t formatVersion = FormatVersion;
  std::uint32_t headerBytes = HeaderBytes;
  std::int32_t segmentCount = 0;
  std::int32_t variableCount = 0;
  std::int32_t stepCount = 0;
  DateTime referenceDate;
  std::uint32_t flags = 0;
  double startTime = 0.0;  // days since 00:00 of the reference date
  double endTime = 0.0;
};

// Where everything lies in a file with the given counts.
struct Layout {
  std::uint64_t dataOffset = 0;       // first step record
  std::uint64_t recordBytes = 0;      // one step: its time and every value
  std::uint64_t valuesPerRecord = 0;  // variableCount x segmentCount
  std::uint64_t dataEnd = 0;          // end of the last complete record

  // Offset of step `step` (1-based) and of one value in it; numbers must be in range.
  std::uint64_t recordOffset(std::int32_t step) const {
    return dataOffset + static_cast<std::uint64_t>(step - 1) * recordBytes;
  }
};

// The layout, or nothing when a count is negative or a size overflows 64 bits.
ZQXREAD_EXPORT std::optional<Layout> computeLayout(std::int32_t segmentCount, std::int32_t variableCount,
                                                   std::int32_t stepCount);

// Encodes and decodes the 128-byte header, little-endian; the reserved bytes are written as zero.
ZQXREAD_EXPORT std::array<unsigned char, HeaderBytes> encodeHeader(const Header& header);
ZQXREAD_EXPORT Header decodeHeader(const std::array<unsigned char, HeaderBytes>& bytes);

}  // namespace zqx
