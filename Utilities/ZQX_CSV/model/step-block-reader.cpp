// Needed byte ranges of the step records, joined where the gap between them
// costs less to read than another call, and read for a block of steps at once.
#include "model/step-block-reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zqx2csv {

// The stored values are little-endian and are used where they were read.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr std::uint64_t StepTimeBytes = 8;
constexpr std::uint64_t ValueBytes = 4;
// Reading a gap of this many bytes costs about what one more read call does.
constexpr std::uint64_t JoinedGapBytes = 8 * 1024;
// A block's reads take about this much memory, unless one step needs more.
constexpr std::uint64_t BlockBufferBytes = 4 * 1024 * 1024;
constexpr std::int32_t MaxBlockSteps = 1024;

std::vector<std::int32_t> heldSortedUnique(std::span<const std::int32_t> numbers, std::int32_t count) {
  std::vector<std::int32_t> held;
  for (const std::int32_t n : numbers)
    if (n >= 1 && n <= count) held.push_back(n);
  std::ranges::sort(held);
  held.erase(std::unique(held.begin(), held.end()), held.end());
  return held;
}

}  // namespace

StepBlockReader::StepBlockReader(const zqx::ModelFile& file, std::span<const std::int32_t> variables,
                                 std::span<const std::int32_t> segments)
    : file_(file) {
  const std::vector<std::int32_t> heldSegments = heldSortedUnique(segments, file.segmentCount());
  const std::vector<std::int32_t> heldVariables =
      heldSegments.empty() ? std::vector<std::int32_t>{} : heldSortedUnique(variables, file.variableCount());
  if (!heldSegments.empty()) {
    firstSegment_ = heldSegments.front();
    lastSegment_ = heldSegments.back();
  }
  const auto segmentCount = static_cast<std::uint64_t>(file.segmentCount());
  const auto rowBytes = ValueBytes * static_cast<std::uint64_t>(lastSegment_ - firstSegment_ + 1);

  // Ranges in file order: the time, then each variable's row, joined across small gaps.
  struct Span {
    std::uint64_t begin, end;
  };
  std::vector<Span> spans{{0, StepTimeBytes}};
  std::vector<std::pair<std::int32_t, std::uint64_t>> rowStarts;  // variable, offset in record
  for (const std::int32_t variable : heldVariables) {
    const std::uint64_t begin =
        StepTimeBytes +
        ValueBytes * (static_cast<std::uint64_t>(variable - 1) * segmentCount + static_cast<std::uint64_t>(firstSegment_ - 1));
    rowStarts.emplace_back(variable, begin);
    if (begin - spans.back().end <= JoinedGapBytes) {
      spans.back().end = begin + rowBytes;
    } else {
      spans.push_back({begin, begin + rowBytes});
    }
  }

  std::uint64_t bytesPerStep = 0;
  for (const Span& s : spans) bytesPerStep += s.end - s.begin;
  blockSteps_ = static_cast<std::int32_t>(
      std::clamp<std::uint64_t>(BlockBufferBytes / bytesPerStep, 1, static_cast<std::uint64_t>(MaxBlockSteps)));

  std::size_t areaStart = 0;
  for (const Span& s : spans) {
    const auto bytes = static_cast<std::size_t>(s.end - s.begin);
    ranges_.push_back({s.begin, bytes, areaStart});
    areaStart += bytes / ValueBytes * static_cast<std::size_t>(blockSteps_);
  }
  buffer_.resize(areaStart);
  for (const auto& [variable, begin] : rowStarts) {
    const std::uint64_t rowBegin = begin;  // a binding cannot be captured by every compiler
    const auto range = static_cast<std::size_t>(
        std::ranges::find_if(ranges_, [&](const Range& r) { return rowBegin < r.offset + r.bytes; }) - ranges_.begin());
    rowPlaces_.push_back({variable, range, static_cast<std::size_t>(begin - ranges_[range].offset)});
  }
}

void StepBlockReader::read(std::int32_t firstStep, std::int32_t count) {
  for (const Range& range : ranges_) {
    auto* area = reinterpret_cast<unsigned char*>(buffer_.data() + range.areaStart);
    file_.readRecordBytes(firstStep, count, range.offset, range.bytes,
                          {area, range.bytes * static_cast<std::size_t>(count)});
  }
  file_.verifyUnchanged();
}

double StepBlockReader::stepTime(std::int32_t i) const {
  const Range& range = ranges_.front();
  double time = 0.0;
  std::memcpy(&time, buffer_.data() + range.areaStart + static_cast<std::size_t>(i) * (range.bytes / ValueBytes),
              sizeof time);
  return time;
}

const float* StepBlockReader::row(std::int32_t i, std::int32_t variable) const {
  const auto place = std::ranges::lower_bound(rowPlaces_, variable, {}, &RowPlace::variable);
  if (place == rowPlaces_.end() || place->variable != variable) return nullptr;
  const Range& range = ranges_[place->range];
  return buffer_.data() + range.areaStart + static_cast<std::size_t>(i) * (range.bytes / ValueBytes) +
         place->offsetInRange / ValueBytes;
}

}  // namespace zqx2csv
