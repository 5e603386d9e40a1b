// SPDX-License-Identifier: MIT
// The next blocks of one output file, formatted in place by any thread and
// written by one, so that no record is copied from where it was formatted
// into the channel's block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "records/channels.h"

namespace zqx2csv {

// The file's bytes from its pending block on, in a ring of whole blocks:
// record i (from 0) of a run of records of equal length lies at a known
// offset, so any thread may format it there once the ring has room for it.
// The writing thread takes the formatted records into the file in order, line
// by line with the checks of the channel's own writes, and writes each block
// they complete straight from the ring: the same write calls of the same
// bytes as the records written one by one through the channel.
class FileBlockRing {
 public:
  // Takes over the channel's pending block. Each record is `recordBytes`
  // long, its lines ending at `lineEnds` (offsets from its start, the last
  // one recordBytes); the ring holds `ringBlocks` blocks. Throws
  // std::bad_alloc when the ring cannot be had; `usable()` is false when the
  // channel is not a file open for writing (nothing taken then).
  FileBlockRing(RecordChannel& channel, std::size_t recordBytes, std::span<const std::size_t> lineEnds,
                std::size_t ringBlocks);

  bool usable() const { return usable_; }
  // The bytes that were pending in the channel's block, before record 0.
  std::uint64_t start() const { return start_; }
  // Records may be formatted wherever they end at or before this offset.
  std::uint64_t roomEnd() const { return written_ + ring_.size(); }

  // Where record `index` goes when it lies whole in the ring's memory; null
  // when it runs past the ring's end (it is then formatted elsewhere and placed).
  char* recordAt(std::int64_t index);
  void place(std::int64_t index, const char* record);

  // The writing thread: takes record `index` (formatted) into the file, and
  // writes every block it completes. Ends the run as the channel's writes would.
  void append(std::int64_t index);

  // The bytes taken and not yet written go back to the channel's block (at
  // the end of the pass, or before the files are completed when the run ends
  // early). Once only.
  void giveBack();

 private:
  std::uint64_t offsetOf(std::int64_t index) const {
    return start_ + static_cast<std::uint64_t>(index) * recordBytes_;
  }
  char* at(std::uint64_t offset) { return ring_.data() + offset % ring_.size(); }

  RecordChannel* channel_;
  std::size_t recordBytes_;
  std::vector<std::size_t> lineEnds_;
  std::vector<char> ring_;
  bool usable_ = false;
  bool givenBack_ = false;
  std::uint64_t start_ = 0;
  std::uint64_t written_ = 0;   // the blocks before this offset are written
  std::uint64_t appended_ = 0;  // the bytes before this offset are taken into the file
  std::vector<std::size_t> blockEnds_;  // the record ends taken into the block being filled
};

}  // namespace zqx2csv
