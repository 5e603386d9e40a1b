// SPDX-License-Identifier: MIT
// The values of the step records that a run needs, read a block of steps at a
// time through the library's one read planner: each needed byte range of a
// record once, and memory that follows the values needed, not their span.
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
  // holds the step times and, for each needed variable the file holds, a row
  // of its values at the needed segments the file holds, in increasing
  // segment order (see position()). Storage that cannot be obtained ends the
  // run with the allocation report.
  StepBlockReader(const zqx::ModelFile& file, std::span<const std::int32_t> variables,
                  std::span<const std::int32_t> segments);

  // Another reader of the same values with buffers of its own, for reading a
  // block while this one's is in use (on another thread). Throws
  // std::bad_alloc when its storage cannot be obtained.
  StepBlockReader(const StepBlockReader& other);
  // The same, with blocks of at most `blockSteps` steps (at most other's).
  StepBlockReader(const StepBlockReader& other, std::int32_t blockSteps);
  StepBlockReader& operator=(const StepBlockReader&) = delete;

  // Steps per block: about a few MiB of values, at least 1.
  std::int32_t blockSteps() const { return blockSteps_; }
  // The read space that reading `steps` steps takes.
  std::uint64_t readSpaceBytes(std::int32_t steps) const { return plan_.readSpaceBytes(steps); }

  // Where segment `segment` lies in a row; -1 when no row holds it (not
  // needed, or not in the file).
  std::int32_t position(std::int32_t segment) const;
  // The segments of a row, in increasing order.
  std::span<const std::int32_t> rowSegments() const { return rowSegments_; }

  // Reads steps firstStep .. firstStep + count - 1 (count at most
  // blockSteps()), then checks that the file is still the one that was
  // opened. Throws zqx::ReadError when a read fails or the file was cut,
  // replaced or rewritten.
  void read(std::int32_t firstStep, std::int32_t count);

  // One block read on several threads: each reads a part, steps
  // firstStep + from .. firstStep + to - 1 into the block's steps from ..
  // to - 1 (parts do not overlap) through its own read space, and once every
  // part is in, one of them checks the file for the block of `count` steps.
  // Throw as read, but storage that cannot be obtained throws std::bad_alloc
  // (the main thread reports a worker's failures).
  void readPartOnWorker(std::int32_t firstStep, std::int32_t from, std::int32_t to, zqx::SelectionBuffer& scratch);
  void checkBlockOnWorker(std::int32_t firstStep, std::int32_t count, zqx::SelectionBuffer& scratch);

  // The time of the i-th step of the block (from 0).
  double stepTime(std::int32_t i) const { return times_[static_cast<std::size_t>(i)]; }

  // The row of `variable` at the i-th step of the block. Null when the file
  // does not hold the variable or no needed segment is in the file.
  const float* row(std::int32_t i, std::int32_t variable) const;

 private:
  // True when the last step of the block read again gives what was read.
  bool lastStepReadsAsBefore(std::int32_t step, std::size_t i, zqx::SelectionBuffer& scratch);

  const zqx::ModelFile& file_;
  std::vector<std::int32_t> rowVariables_;  // increasing
  std::vector<std::int32_t> rowSegments_;   // increasing
  zqx::SelectionPlan plan_;
  zqx::SelectionBuffer buffer_;
  std::int32_t blockSteps_ = 1;
  std::vector<float> values_;  // step, row variable, row segment
  std::vector<double> times_;
  std::vector<float> checkValues_;  // one step read again by the check after a write
  std::vector<double> checkTime_;
};

}  // namespace zqx2csv
