// SPDX-License-Identifier: MIT
// A file's next blocks formatted in place and written from where they lie.
#include "records/file-block-ring.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace zqx2csv {

namespace {

constexpr std::uint64_t Block = FileBlockBytes;

}  // namespace

FileBlockRing::FileBlockRing(RecordChannel& channel, std::size_t recordBytes, std::span<const std::size_t> lineEnds,
                             std::size_t ringBlocks)
    : channel_(&channel), recordBytes_(recordBytes), lineEnds_(lineEnds.begin(), lineEnds.end()) {
  ring_.resize(std::max<std::size_t>(ringBlocks, 2) * FileBlockBytes);
  blockEnds_.reserve(FileBlockBytes / 16);
  std::size_t pending = 0;
  usable_ = channel.takePendingBlock(ring_.data(), pending, blockEnds_);
  start_ = pending;
  appended_ = pending;
}

char* FileBlockRing::recordAt(std::int64_t index) {
  const std::uint64_t offset = offsetOf(index);
  if (offset % ring_.size() + recordBytes_ > ring_.size()) return nullptr;
  return at(offset);
}

void FileBlockRing::place(std::int64_t index, const char* record) {
  const std::uint64_t offset = offsetOf(index);
  const std::size_t first = std::min<std::size_t>(recordBytes_, ring_.size() - offset % ring_.size());
  std::memcpy(at(offset), record, first);
  std::memcpy(ring_.data(), record + first, recordBytes_ - first);
}

void FileBlockRing::append(std::int64_t index) {
  const std::uint64_t recordStart = offsetOf(index);
  for (const std::size_t lineEnd : lineEnds_) {
    channel_->stopIfInterrupted();
    const std::uint64_t end = recordStart + lineEnd;
    while (end >= written_ + Block) {
      // The line completes a block: a line ending with it ends in it. Should
      // the write fail, the block is gone and nothing after it was taken.
      if (end == written_ + Block) blockEnds_.push_back(FileBlockBytes);
      const std::uint64_t blockStart = written_;
      written_ += Block;
      appended_ = written_;
      channel_->writeWholeBlock(at(blockStart), blockEnds_);
      blockEnds_.clear();
    }
    if (end > written_) blockEnds_.push_back(static_cast<std::size_t>(end - written_));
    appended_ = end;
  }
}

void FileBlockRing::giveBack() {
  if (givenBack_ || !usable_) return;
  givenBack_ = true;
  channel_->putPendingBlock(std::string_view(at(written_), static_cast<std::size_t>(appended_ - written_)), blockEnds_);
}

}  // namespace zqx2csv
