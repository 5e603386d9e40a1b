// SPDX-License-Identifier: MIT
// A part's bytes compressed in independent pieces: each piece is raw deflate
// data ending on a byte boundary without a final block, so pieces made on
// several threads join, in order, into one stream that ClosingBlock ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zqxworkbook {

// The one compression level of every workbook, so every build writes the same bytes.
inline constexpr int DeflateLevel = 1;

// The compression stream a piece's slot keeps from one piece to the next.
struct DeflateStream;
struct DeflateStreamEnd {
  void operator()(DeflateStream* stream) const noexcept;
};

struct DeflatedPiece {
  std::string bytes;             // raw deflate, byte-aligned, no final block
  std::uint32_t crc = 0;         // CRC-32 of the uncompressed bytes
  std::uint64_t plainSize = 0;   // uncompressed bytes
  // Kept with the piece and reused for the next one made in its place, so a
  // thread owns no storage of its own (a thread's own storage that cannot be
  // had ends the process instead of throwing).
  std::unique_ptr<DeflateStream, DeflateStreamEnd> stream;
  std::string plain, records, zoneRecords;
};

// Compresses `plain` into `piece` (its buffer reused). Throws std::runtime_error
// when zlib fails (it does only when out of memory).
void deflatePiece(std::string_view plain, DeflatedPiece& piece);

// The empty final block that ends a stream of pieces.
inline constexpr std::string_view ClosingBlock{"\x03\x00", 2};

// The CRC-32 of two byte runs joined, from their CRCs and the second's length.
std::uint32_t joinCrc(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize);

}  // namespace zqxworkbook
