// SPDX-License-Identifier: MIT
// The one read planner: the byte ranges a selection needs in every record,
// joined where a gap costs less than a read, and the run of a plan over steps.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "byte-order.h"
#include "zqxread/model-file.h"
#include "zqxread/selection-plan.h"

namespace zqx {

namespace {

// Reading a gap of this many bytes costs about what one more read does; the
// gaps read with the wanted bytes land in the read buffer, so a step's buffer
// holds at most this much per wanted range on top of the wanted bytes.
constexpr std::uint64_t JoinedGapBytes = 8 * 1024;
// A run of readSelection goes through a read buffer of about this size,
// unless one step needs more.
constexpr std::uint64_t ReadBufferBytes = 4 * 1024 * 1024;

struct Range {
  std::uint64_t begin;
  std::uint64_t end;
};

std::vector<std::int32_t> heldSortedUnique(std::span<const std::int32_t> numbers, std::int32_t held) {
  std::vector<std::int32_t> result;
  result.reserve(numbers.size());
  for (const std::int32_t n : numbers)
    if (n >= 1 && n <= held) result.push_back(n);
  std::ranges::sort(result);
  result.erase(std::unique(result.begin(), result.end()), result.end());
  return result;
}

void requireHeld(const char* what, std::span<const std::int32_t> numbers, std::int32_t held) {
  for (const std::int32_t n : numbers) {
    if (n < 1 || n > held) {
      throw std::out_of_range(std::string(what) + " " + std::to_string(n) + " not in 1.." + std::to_string(held));
    }
  }
}

std::uint64_t valueOffset(std::int32_t variable, std::int32_t segment, std::uint64_t segmentsPerVariable) {
  return StepTimeBytes + ValueBytes * (static_cast<std::uint64_t>(variable - 1) * segmentsPerVariable +
                                       static_cast<std::uint64_t>(segment - 1));
}

float quietNaN() { return std::bit_cast<float>(std::uint32_t{0x7FC00000u}); }

}  // namespace

SelectionPlan::SelectionPlan(std::int32_t fileSegmentCount, std::int32_t fileVariableCount, const Layout& layout,
                             std::span<const std::int32_t> variables, std::span<const std::int32_t> segments,
                             SelectionOptions options)
    : variableCount_(variables.size()),
      segmentCount_(segments.size()),
      withStepTimes_(options.withStepTimes),
      recordBytes_(layout.recordBytes) {
  if (!options.missingAsNaN) {
    requireHeld("variable", variables, fileVariableCount);
    requireHeld("segment", segments, fileSegmentCount);
  }
  if (segmentCount_ != 0 && variableCount_ > std::numeric_limits<std::size_t>::max() / segmentCount_) {
    throw std::bad_alloc();
  }
  const std::vector<std::int32_t> heldVariables =
      segments.empty() ? std::vector<std::int32_t>{} : heldSortedUnique(variables, fileVariableCount);
  const std::vector<std::int32_t> heldSegments =
      heldVariables.empty() ? std::vector<std::int32_t>{} : heldSortedUnique(segments, fileSegmentCount);
  const auto segmentsPerVariable = static_cast<std::uint64_t>(fileSegmentCount);

  // The wanted ranges of a record in file order (the time first), each joined
  // to the one before when the gap between them is small.
  std::vector<Range> ranges;
  auto want = [&](std::uint64_t begin, std::uint64_t end) {
    if (!ranges.empty() && begin - ranges.back().end <= JoinedGapBytes) {
      ranges.back().end = end;
    } else {
      ranges.push_back({begin, end});
    }
  };
  if (withStepTimes_) want(0, StepTimeBytes);
  for (const std::int32_t variable : heldVariables) {
    for (std::size_t k = 0; k < heldSegments.size();) {
      std::size_t last = k;  // a run of consecutive segments is one range
      while (last + 1 < heldSegments.size() && heldSegments[last + 1] == heldSegments[last] + 1) ++last;
      const std::uint64_t begin = valueOffset(variable, heldSegments[k], segmentsPerVariable);
      want(begin, begin + ValueBytes * static_cast<std::uint64_t>(last - k + 1));
      k = last + 1;
    }
  }

  // A record wanted nearly whole is read with its neighbours in one read:
  // each step's part of the buffer is then its record from the first byte on.
  wholeSteps_ = ranges.size() == 1 && layout.recordBytes - (ranges[0].end - ranges[0].begin) <= JoinedGapBytes;
  std::uint64_t bufferOffset = 0;
  for (const Range& r : ranges) {
    pieces_.push_back({r.begin, r.end - r.begin, bufferOffset});
    bufferOffset += r.end - r.begin;
  }
  stepBufferBytes_ = wholeSteps_ ? layout.recordBytes : bufferOffset;

  auto bufferOffsetOf = [&](std::uint64_t offsetInRecord) {
    const auto piece = std::ranges::upper_bound(pieces_, offsetInRecord, {}, &Piece::offsetInRecord) - 1;
    return piece->bufferOffset + (offsetInRecord - piece->offsetInRecord);
  };
  if (withStepTimes_) timeBufferOffset_ = bufferOffsetOf(0);

  // Copies from a step's buffer into its values, neighbours merged.
  for (std::size_t i = 0; i < variableCount_; ++i) {
    const std::int32_t variable = variables[i];
    const bool variableHeld = variable >= 1 && variable <= fileVariableCount;
    for (std::size_t j = 0; j < segmentCount_; ++j) {
      const std::size_t index = i * segmentCount_ + j;
      const std::int32_t segment = segments[j];
      if (!variableHeld || segment < 1 || segment > fileSegmentCount) {
        missing_.push_back(index);
        continue;
      }
      const std::uint64_t from = bufferOffsetOf(valueOffset(variable, segment, segmentsPerVariable));
      if (!copies_.empty()) {
        Copy& last = copies_.back();
        if (last.valueIndex + last.count == index && last.bufferOffset + ValueBytes * last.count == from) {
          ++last.count;
          continue;
        }
      }
      copies_.push_back({from, index, 1});
    }
  }
}

std::uint64_t SelectionPlan::readSpaceBytes(std::int32_t steps) const {
  if (steps <= 0 || pieces_.empty()) return 0;
  const std::uint64_t stride = std::max<std::uint64_t>(stepBufferBytes_, 1);
  return stride * std::clamp<std::uint64_t>(ReadBufferBytes / stride, 1, static_cast<std::uint64_t>(steps));
}

unsigned char* SelectionBuffer::reserve(std::size_t bytes) {
  if (bytes_.size() < bytes) {
    bytes_.clear();
    bytes_.shrink_to_fit();
    bytes_.resize(bytes);
  }
  return bytes_.data();
}

SelectionPlan ModelFile::planSelection(std::span<const std::int32_t> variables, std::span<const std::int32_t> segments,
                                       SelectionOptions options) const {
  return SelectionPlan(segmentCount(), variableCount(), layout_, variables, segments, options);
}

void ModelFile::readSelection(const SelectionPlan& plan, std::int32_t firstStep, std::int32_t stepCount,
                              std::span<float> values, std::span<double> times, SelectionBuffer* buffer) const {
  if (firstStep < 1 || stepCount < 0 || std::int64_t{firstStep} - 1 + stepCount > this->stepCount()) {
    throw std::out_of_range("steps " + std::to_string(firstStep) + " to " +
                            std::to_string(std::int64_t{firstStep} + stepCount - 1) + " not in 1.." +
                            std::to_string(this->stepCount()));
  }
  if (plan.recordBytes() != layout_.recordBytes) throw std::invalid_argument("a selection planned for another file");
  const auto steps = static_cast<std::size_t>(stepCount);
  const std::size_t perStep = plan.valuesPerStep();
  if (perStep != 0 && steps > values.size() / perStep) throw std::invalid_argument("value array too small");
  if (values.size() != steps * perStep) throw std::invalid_argument("value array of the wrong size for the selection");
  if (times.size() != (plan.withStepTimes() ? steps : 0)) {
    throw std::invalid_argument("time array of the wrong size for the selection");
  }
  if (steps == 0) return;
  for (std::size_t t = 0; t < steps; ++t)
    for (const std::size_t index : plan.missing()) values[t * perStep + index] = quietNaN();
  if (plan.pieces().empty()) return;

  SelectionBuffer ownBuffer;
  SelectionBuffer& scratch = buffer != nullptr ? *buffer : ownBuffer;
  const std::uint64_t stride = plan.stepBufferBytes();
  const auto chunkSteps = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(ReadBufferBytes / std::max<std::uint64_t>(stride, 1), 1, steps));
  if (stride > std::numeric_limits<std::size_t>::max() / chunkSteps) throw std::bad_alloc();
  try {
    unsigned char* bytes = scratch.reserve(static_cast<std::size_t>(stride * chunkSteps));
    for (std::size_t done = 0; done < steps;) {
      const std::size_t count = std::min(chunkSteps, steps - done);
      const auto step = static_cast<std::int32_t>(firstStep + static_cast<std::int64_t>(done));
      if (plan.wholeSteps()) {
        const SelectionPlan::Piece& piece = plan.pieces().front();
        readDirect(layout_.recordOffset(step) + piece.offsetInRecord, bytes,
                   static_cast<std::size_t>((count - 1) * stride + piece.bytes));
      } else {
        readPieces(plan, step, count, bytes, scratch);
      }
      for (std::size_t k = 0; k < count; ++k) {
        const unsigned char* from = bytes + k * stride;
        float* to = values.data() + (done + k) * perStep;
        for (const SelectionPlan::Copy& copy : plan.copies()) {
          if constexpr (detail::hostIsLittleEndian) {
            std::memcpy(to + copy.valueIndex, from + copy.bufferOffset, copy.count * ValueBytes);
          } else {
            for (std::size_t n = 0; n < copy.count; ++n)
              to[copy.valueIndex + n] = detail::loadF32(from + copy.bufferOffset + n * ValueBytes);
          }
        }
        if (plan.withStepTimes()) times[done + k] = detail::loadF64(from + plan.timeBufferOffset());
      }
      done += count;
    }
  } catch (...) {
    // A failed call leaves no mix of values and old contents: every element is NaN.
    std::ranges::fill(values, quietNaN());
    std::ranges::fill(times, static_cast<double>(quietNaN()));
    throw;
  }
}

void ModelFile::readSelection(std::span<const std::int32_t> variables, std::span<const std::int32_t> segments,
                              std::int32_t firstStep, std::int32_t stepCount, std::span<float> values) const {
  readSelection(planSelection(variables, segments), firstStep, stepCount, values);
}

}  // namespace zqx
