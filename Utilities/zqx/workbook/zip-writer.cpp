// SPDX-License-Identifier: MIT
#include "workbook/zip-writer.h"

#include <stdexcept>

namespace zqxworkbook {

namespace {

// Turns a sequence of entries into archive bytes in one forward pass. Every byte goes through put,
// whose running count in offset_ gives the positions that the directory later records. An entry is
// begun, fed pieces that add to its CRC and sizes, then ended; entries_ keeps these figures until
// finish turns them into directory records and end records. Beginning the next entry or finishing
// ends an open one.
constexpr std::uint16_t DosTime = 0;                        // 00:00:00
// Day in bits 0 to 4, month from bit 5, years since 1980 from bit 9: 33 in all.
constexpr std::uint16_t DosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr std::uint16_t MethodDeflate = 8;
constexpr std::uint16_t FlagDescriptor = 0x0008;
constexpr std::uint16_t VersionClassic = 20;
constexpr std::uint16_t VersionZip64 = 45;

// Low byte first on any host: 0x0314 goes out as 14 03. Higher bits are dropped silently, so the
// value has to fit.
void le16(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void le32(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void le64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

ZipWriter::ZipWriter(std::FILE* out, std::string name, std::uint64_t classicLimit)
    : out_(out), name_(std::move(name)), limit_(classicLimit) {}

void ZipWriter::put(std::string_view bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) {
    throw std::runtime_error("cannot write " + name_);
  }
  // Counts from this writer's first byte, not from the position of the FILE.
  offset_ += bytes.size();
}

void ZipWriter::beginEntry(std::string_view name, bool mayPassLimit) {
  if (open_) endEntry();
  Entry entry;
  entry.name = std::string(name);
  // Taken before the header is written, because the directory must point at the header's first
  // byte.
  entry.offset = offset_;
  entry.zip64 = mayPassLimit;
  std::string header;
  le32(header, 0x04034b50);
  le16(header, entry.zip64 ? VersionZip64 : VersionClassic);
  le16(header, FlagDescriptor);
  le16(header, MethodDeflate);
  le16(header, DosTime);
  le16(header, DosDate);
  le32(header, 0);  // CRC and sizes follow the data
  le32(header, entry.zip64 ? 0xFFFFFFFFu : 0);
  le32(header, entry.zip64 ? 0xFFFFFFFFu : 0);
  le16(header, entry.name.size());
  // Two bytes of tag, two of length and two 8-byte sizes: 20.
  le16(header, entry.zip64 ? 20 : 0);
  header += entry.name;
  if (entry.zip64) {
    // Announces the 8-byte sizes of the data descriptor.
    le16(header, 0x0001);
    le16(header, 16);
    le64(header, 0);
    le64(header, 0);
  }
  put(header);
  entries_.push_back(std::move(entry));
  open_ = true;
}

void ZipWriter::addPiece(const DeflatedPiece& piece) {
  Entry& entry = entries_.back();
  put(piece.bytes);
  // Joining needs the length of the second part as well as its CRC, and the order of the pieces
  // matters.
  entry.crc = joinCrc(entry.crc, piece.crc, piece.plainSize);
  entry.compressedSize += piece.bytes.size();
  entry.plainSize += piece.plainSize;
}

void ZipWriter::addPlain(std::string_view plain) {
  deflatePiece(plain, scratch_);
  addPiece(scratch_);
}

void ZipWriter::endEntry() {
  if (!open_) return;
  open_ = false;
  Entry& entry = entries_.back();
  put(ClosingBlock);
  // Only the compressed size grows: the block holds no plain bytes, so CRC and plain size stay.
  entry.compressedSize += ClosingBlock.size();
  // The limit itself is refused too, since at its default it equals the 0xFFFFFFFF marker.
  if (!entry.zip64 && (entry.compressedSize >= limit_ || entry.plainSize >= limit_)) {
    throw std::runtime_error("the part " + entry.name + " of " + name_ + " grew past 4 GiB unannounced");
  }
  std::string descriptor;
  le32(descriptor, 0x08074b50);
  le32(descriptor, entry.crc);
  // The widths must match what the local header announced, or a reader would misplace the next
  // entry.
  if (entry.zip64) {
    le64(descriptor, entry.compressedSize);
    le64(descriptor, entry.plainSize);
  } else {
    le32(descriptor, entry.compressedSize);
    le32(descriptor, entry.plainSize);
  }
  put(descriptor);
}

void ZipWriter::finish() {
  endEntry();
  const std::uint64_t directoryStart = offset_;
  std::string directory;
  for (const Entry& entry : entries_) {
    // A small entry that starts past the limit needs ZIP64 here although its local header is
    // classic; its extra field then holds just the offset, 8 bytes after the 4 of tag and length.
    const bool bigOffset = entry.offset >= limit_;
    const bool zip64 = entry.zip64 || bigOffset;
    std::string extra;
    if (zip64) {
      // Only the fields whose classic place holds 0xFFFFFFFF, in this order.
      std::string fields;
      if (entry.zip64) {
        le64(fields, entry.plainSize);
        le64(fields, entry.compressedSize);
      }
      if (bigOffset) le64(fields, entry.offset);
      le16(extra, 0x0001);
      le16(extra, fields.size());
      extra += fields;
    }
    le32(directory, 0x02014b50);
    le16(directory, zip64 ? VersionZip64 : VersionClassic);  // made by: MS-DOS attributes
    le16(directory, zip64 ? VersionZip64 : VersionClassic);
    le16(directory, FlagDescriptor);
    le16(directory, MethodDeflate);
    le16(directory, DosTime);
    le16(directory, DosDate);
    le32(directory, entry.crc);
    le32(directory, entry.zip64 ? 0xFFFFFFFFu : entry.compressedSize);
    le32(directory, entry.zip64 ? 0xFFFFFFFFu : entry.plainSize);
    le16(directory, entry.name.size());
    le16(directory, extra.size());
    le16(directory, 0);  // comment
    le16(directory, 0);  // disk
    le16(directory, 0);  // internal attributes
    le32(directory, 0);  // external attributes
    le32(directory, bigOffset ? 0xFFFFFFFFu : entry.offset);
    directory += entry.name;
    directory += extra;
    // Flushing in blocks bounds the memory for many entries; the directory's size is taken from
    // offset_, so it stays right.
    if (directory.size() >= (std::size_t{1} << 16)) {
      put(directory);
      directory.clear();
    }
  }
  put(directory);
  const std::uint64_t directorySize = offset_ - directoryStart;
  const std::uint64_t count = entries_.size();
  const bool zip64End = count >= 0xFFFF || directoryStart >= limit_ || directorySize >= limit_;
  std::string end;
  if (zip64End) {
    const std::uint64_t recordOffset = offset_;
    le32(end, 0x06064b50);
    // Bytes of this record after this field: 2 + 2 + 4 + 4 + 4 x 8 = 44.
    le64(end, 44);
    le16(end, VersionZip64);
    le16(end, VersionZip64);
    le32(end, 0);
    le32(end, 0);
    le64(end, count);
    le64(end, count);
    le64(end, directorySize);
    le64(end, directoryStart);
    // Readers start at the archive's end, so this fixed-size locator sits just before the classic
    // end record and leads back to recordOffset.
    le32(end, 0x07064b50);
    le32(end, 0);
    le64(end, recordOffset);
    le32(end, 1);
  }
  le32(end, 0x06054b50);
  le16(end, 0);
  le16(end, 0);
  // Each field gets its marker separately: 3 entries with a directory starting at 5 GiB keep the
  // count 3, and only the start becomes 0xFFFFFFFF.
  le16(end, zip64End && count >= 0xFFFF ? 0xFFFF : count);
  le16(end, zip64End && count >= 0xFFFF ? 0xFFFF : count);
  le32(end, zip64End && directorySize >= limit_ ? 0xFFFFFFFFu : directorySize);
  le32(end, zip64End && directoryStart >= limit_ ? 0xFFFFFFFFu : directoryStart);
  le16(end, 0);
  put(end);
}

}  // namespace zqxworkbook
