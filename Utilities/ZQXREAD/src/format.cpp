// SPDX-License-Identifier: MIT
// Layout arithmetic and the header codec.
#include "zqxread/format.h"

#include <algorithm>

#include "byte-order.h"

namespace zqx {

// Works out where the variable table ends, how large a step record is and where the last record
// ends, or returns nullopt when a count is negative or a size does not fit in 64 bits. Zero counts
// are valid: without steps dataEnd equals dataOffset, and without variables a record holds only
// its time.
std::optional<Layout> computeLayout(std::int32_t segmentCount, std::int32_t variableCount,
                                    std::int32_t stepCount) {
  // Must come before the casts below, which would turn -1 into a huge unsigned count.
  if (segmentCount < 0 || variableCount < 0 || stepCount < 0) return std::nullopt;
  const auto segments = static_cast<std::uint64_t>(segmentCount);
  const auto variables = static_cast<std::uint64_t>(variableCount);
  const auto steps = static_cast<std::uint64_t>(stepCount);
  Layout layout;
  // Counts below 2^31 keep the table and the value count well inside 64 bits;
  // the record size and the data size are checked.
  layout.dataOffset = HeaderBytes + VariableEntryBytes * variables;
  layout.valuesPerRecord = variables * segments;
  std::uint64_t valueBytes = 0;
  std::uint64_t dataBytes = 0;
  // Each result feeds the next check, and || stops at the first overflow. For 3 segments and 2
  // variables the 6 values take 24 bytes, and the step time makes the record 32; 10 steps then add
  // 320 bytes to dataOffset.
  if (__builtin_mul_overflow(layout.valuesPerRecord, std::uint64_t{ValueBytes}, &valueBytes) ||
      __builtin_add_overflow(valueBytes, std::uint64_t{StepTimeBytes}, &layout.recordBytes) ||
      __builtin_mul_overflow(layout.recordBytes, steps, &dataBytes) ||
      __builtin_add_overflow(layout.dataOffset, dataBytes, &layout.dataEnd)) {
    return std::nullopt;
  }
  return layout;
}

std::array<unsigned char, HeaderBytes> encodeHeader(const Header& header) {
  using namespace detail;
  // Starts from zeros, so a byte that no field covers is written as 0.
  std::array<unsigned char, HeaderBytes> bytes{};
  std::copy(Magic.begin(), Magic.end(), bytes.begin());
  storeU32(&bytes[header_offset::formatVersion], header.formatVersion);
  storeU32(&bytes[header_offset::headerBytes], header.headerBytes);
  storeI32(&bytes[header_offset::segmentCount], header.segmentCount);
  storeI32(&bytes[header_offset::variableCount], header.variableCount);
  storeI32(&bytes[header_offset::stepCount], header.stepCount);
  const DateTime& date = header.referenceDate;
  const std::int32_t dateFields[] = {date.year, date.month, date.day, date.hour, date.minute, date.second};
  // Six consecutive 4-byte fields: the day, i = 2, lies 8 bytes after the year. decodeHeader reads
  // them in this same order, so the two must change together.
  for (std::uint32_t i = 0; i < 6; ++i) storeI32(&bytes[header_offset::referenceDate + 4 * i], dateFields[i]);
  storeU32(&bytes[header_offset::flags], header.flags);
  storeF64(&bytes[header_offset::startTime], header.startTime);
  storeF64(&bytes[header_offset::endTime], header.endTime);
  return bytes;
}

// Only decodes: the magic is not looked at and no field is checked. A caller has to compare the
// magic and the version itself, and negative counts come through unchanged until computeLayout
// refuses them.
Header decodeHeader(const std::array<unsigned char, HeaderBytes>& bytes) {
  using namespace detail;
  Header header;
  header.formatVersion = loadU32(&bytes[header_offset::formatVersion]);
  header.headerBytes = loadU32(&bytes[header_offset::headerBytes]);
  header.segmentCount = loadI32(&bytes[header_offset::segmentCount]);
  header.variableCount = loadI32(&bytes[header_offset::variableCount]);
  header.stepCount = loadI32(&bytes[header_offset::stepCount]);
  const unsigned char* date = &bytes[header_offset::referenceDate];
  header.referenceDate = DateTime{loadI32(date), loadI32(date + 4), loadI32(date + 8),
                                  loadI32(date + 12), loadI32(date + 16), loadI32(date + 20)};
  header.flags = loadU32(&bytes[header_offset::flags]);
  header.startTime = loadF64(&bytes[header_offset::startTime]);
  header.endTime = loadF64(&bytes[header_offset::endTime]);
  return header;
}

}  // namespace zqx
