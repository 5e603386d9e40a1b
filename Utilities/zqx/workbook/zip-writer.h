// SPDX-License-Identifier: MIT
// A ZIP archive written front to back, never seeking: every entry deflated,
// its CRC and sizes in a data descriptor after its data, the central
// directory at the end; ZIP64 records where a size, an offset or the count of
// entries passes what the classic records hold. Every entry is dated
// 1980-01-01 00:00, so the same content gives the same bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/deflate-chunk.h"

namespace zqxworkbook {

class ZipWriter {
 public:
  // Writes to `out` (left open); `name` names it in messages. Sizes and
  // offsets of `classicLimit` or more take ZIP64 fields (the tests lower it).
  ZipWriter(std::FILE* out, std::string name, std::uint64_t classicLimit = 0xFFFFFFFFu);

  // Starts an entry. `mayPassLimit`: its sizes may reach the classic limit,
  // so its local header announces ZIP64 sizes (decided before its data).
  void beginEntry(std::string_view name, bool mayPassLimit);
  // Appends compressed pieces of the current entry, in order.
  void addPiece(const DeflatedPiece& piece);
  // Compresses and appends plain bytes (for the small parts).
  void addPlain(std::string_view plain);
  // Ends the current entry. Throws when an entry that did not announce ZIP64
  // sizes passed the classic limit.
  void endEntry();
  // Writes the central directory. Nothing may follow.
  void finish();

  std::uint64_t bytesWritten() const { return offset_; }

 private:
  struct Entry {
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t plainSize = 0;
    std::uint32_t crc = 0;
    bool zip64 = false;
  };
  void put(std::string_view bytes);
  std::FILE* out_;
  std::string name_;
  std::uint64_t limit_;
  std::uint64_t offset_ = 0;
  std::vector<Entry> entries_;
  bool open_ = false;
  DeflatedPiece scratch_;
};

}  // namespace zqxworkbook
