// The bytes of the step records that a run needs, read a block of steps at a
// time: each needed byte range of a record once, neighbouring ranges joined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zqxread/model-file.h"

namespace zqx2csv {

class StepBlockReader {
 public:
  // `variables` and `segments` are the numbers whose values are needed, in any
  // order, repeats and numbers the file does not hold allowed. Every block
  // holds the step times and, for each needed variable the file holds, its
  // values at segments firstSegment()..lastSegment(): the least range holding
  // every needed segment the file holds.
  StepBlockReader(const zqx::ModelFile& file, std::span<const std::int32_t> variables,
                  std::span<const std::int32_t> segments);

  // Steps per block: about a few MiB of reads, at least 1.
  std::int32_t blockSteps() const { return blockSteps_; }
  std::int32_t firstSegment() const { return firstSegment_; }
  std::int32_t lastSegment() const { return lastSegment_; }

  // Reads steps firstStep .. firstStep + count - 1 (count at most
  // blockSteps()), then checks that the file is still the one that was
  // opened. Throws zqx::ReadError when a read fails or the file was cut or
  // replaced.
  void read(std::int32_t firstStep, std::int32_t count);

  // The time of the i-th step of the block (from 0).
  double stepTime(std::int32_t i) const;

  // The values of `variable` at the i-th step of the block: the value of
  // segment s at index s - firstSegment(). Null when the file does not hold
  // the variable or no needed segment is in the file.
  const float* row(std::int32_t i, std::int32_t variable) const;

 private:
  // One byte range [offset, offset + bytes) of every record, read into its
  // own area: step i's copy starts at area + i * bytes.
  struct Range {
    std::uint64_t offset;
    std::size_t bytes;
    std::size_t areaStart;  // in floats, within buffer_
  };
  // Where a variable's values lie: its range and the byte offset of firstSegment within it.
  struct RowPlace {
    std::int32_t variable;
    std::size_t range;
    std::size_t offsetInRange;
  };

  const zqx::ModelFile& file_;
  std::int32_t firstSegment_ = 1;
  std::int32_t lastSegment_ = 0;
  std::int32_t blockSteps_ = 1;
  std::vector<Range> ranges_;        // the first holds the step time
  std::vector<RowPlace> rowPlaces_;  // by variable number
  std::vector<float> buffer_;        // 4-byte units: every range is a multiple of 4 bytes
};

}  // namespace zqx2csv
