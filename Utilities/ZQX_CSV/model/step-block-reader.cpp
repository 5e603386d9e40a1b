// SPDX-License-Identifier: MIT
// The needed values of a block of steps, planned once by the library and
// read for each block, with the check of the file after every block.
#include "model/step-block-reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>

#include "records/io-error.h"
#include "containers/table-storage.h"

namespace zqx2csv {

namespace {

// A block's values take about this much memory, unless one step needs more.
constexpr std::uint64_t BlockBufferBytes = 4 * 1024 * 1024;
// The cap matters when a step has few values: with no segment selected a step takes 8 bytes, and 4
// MiB would hold 524288 steps.
constexpr std::int32_t MaxBlockSteps = 1024;

// Drops numbers outside 1..count, then sorts and removes repeats, because position() and row()
// search the result by bisection: {5, 2, 9, 2} with count 7 gives {2, 5}.
std::vector<std::int32_t> heldSortedUnique(std::span<const std::int32_t> numbers, std::int32_t count) {
  std::vector<std::int32_t> held;
  try {
    for (const std::int32_t n : numbers)
      if (n >= 1 && n <= count) held.push_back(n);
  } catch (const std::bad_alloc&) {
    raiseTableAllocationError();
  }
  std::ranges::sort(held);
  held.erase(std::unique(held.begin(), held.end()), held.end());
  return held;
}

}  // namespace

StepBlockReader::StepBlockReader(const zqx::ModelFile& file, std::span<const std::int32_t> variables,
                                 std::span<const std::int32_t> segments)
    : file_(file) {
  // Segments come first: when the file holds none of them, rowVariables_ stays empty too, so row()
  // finds no variable and returns null instead of pointing at a row of no width.
  rowSegments_ = heldSortedUnique(segments, file.segmentCount());
  if (!rowSegments_.empty()) rowVariables_ = heldSortedUnique(variables, file.variableCount());
  try {
    plan_ = file.planSelection(rowVariables_, rowSegments_, {.withStepTimes = true});
  } catch (const std::bad_alloc&) {
    raiseTableAllocationError();
  }
  // A step takes 8 bytes for its time and 4 for each value. With 10000 values that is 40008 bytes,
  // so a block has 4194304 / 40008 = 104 steps; the lower bound of 1 still lets a larger step be
  // read.
  const std::uint64_t bytesPerStep = 8 + 4 * static_cast<std::uint64_t>(plan_.valuesPerStep());
  blockSteps_ = static_cast<std::int32_t>(
      std::clamp<std::uint64_t>(BlockBufferBytes / bytesPerStep, 1, static_cast<std::uint64_t>(MaxBlockSteps)));
  values_ = allocateTable<float>({blockSteps_, static_cast<std::int64_t>(plan_.valuesPerStep())});
  times_ = allocateTable<double>({blockSteps_});
}

StepBlockReader::StepBlockReader(const StepBlockReader& other) : StepBlockReader(other, other.blockSteps_) {}

// Copies the plan and the row numbers but not the block's values. The members are initialized in
// declaration order, so plan_ and blockSteps_ must stay declared before the buffers sized from
// them. Both readers refer to the same ModelFile, which must outlive them.
StepBlockReader::StepBlockReader(const StepBlockReader& other, std::int32_t blockSteps)
    : file_(other.file_),
      rowVariables_(other.rowVariables_),
      rowSegments_(other.rowSegments_),
      plan_(other.plan_),
      blockSteps_(std::clamp(blockSteps, 1, other.blockSteps_)),
      values_(static_cast<std::size_t>(blockSteps_) * plan_.valuesPerStep()),
      times_(static_cast<std::size_t>(blockSteps_)) {}

// With row segments {2, 5}, segment 5 gives 1 and segment 3 gives -1.
std::int32_t StepBlockReader::position(std::int32_t segment) const {
  const auto found = std::ranges::lower_bound(rowSegments_, segment);
  if (found == rowSegments_.end() || *found != segment) return -1;
  return static_cast<std::int32_t>(found - rowSegments_.begin());
}

void StepBlockReader::read(std::int32_t firstStep, std::int32_t count) {
  try {
    // The whole block is one part here, read through the reader's own buffer_.
    readPartOnWorker(firstStep, 0, count, buffer_);
    checkBlockOnWorker(firstStep, count, buffer_);
  } catch (const std::bad_alloc&) {
    raiseTableAllocationError();
  }
}

void StepBlockReader::readPartOnWorker(std::int32_t firstStep, std::int32_t from, std::int32_t to,
                                       zqx::SelectionBuffer& scratch) {
  if (to <= from) return;
  const std::size_t perStep = plan_.valuesPerStep();
  const auto first = static_cast<std::size_t>(from);
  const auto steps = static_cast<std::size_t>(to - from);
  // With firstStep 11, from 4 and to 8, file steps 15 to 18 land at block indexes 4 to 7. Parts
  // that do not overlap therefore write to separate ranges of values_ and times_.
  file_.readSelection(plan_, firstStep + from, to - from, std::span<float>(values_).subspan(first * perStep, steps * perStep),
                      std::span<double>(times_).subspan(first, steps), &scratch);
}

// Compares against values_ and times_, so the block's last step must already be in. The count must
// be at least 1: a block of 100 steps from step 201 rereads step 300 and compares it with index
// 99.
void StepBlockReader::checkBlockOnWorker(std::int32_t firstStep, std::int32_t count, zqx::SelectionBuffer& scratch) {
  file_.verifyUnchanged(
      [&] { return lastStepReadsAsBefore(firstStep + count - 1, static_cast<std::size_t>(count) - 1, scratch); });
}

// The second reading goes to buffers of its own, so the block stays intact. Those buffers belong
// to the reader, so only one thread at a time may run the check on it.
bool StepBlockReader::lastStepReadsAsBefore(std::int32_t step, std::size_t i, zqx::SelectionBuffer& scratch) {
  const std::size_t perStep = plan_.valuesPerStep();
  checkValues_.resize(perStep);
  checkTime_.resize(1);
  file_.readSelection(plan_, step, 1, checkValues_, checkTime_, &scratch);
  // Bit patterns, not values: a NaN read again is the same NaN.
  // (No values at all, when no segment is selected: nothing to compare.)
  return (perStep == 0 ||
          std::memcmp(checkValues_.data(), values_.data() + i * perStep, perStep * sizeof(float)) == 0) &&
         std::bit_cast<std::uint64_t>(checkTime_[0]) == std::bit_cast<std::uint64_t>(times_[i]);
}

// Values lie by step, then variable, then segment: with 3 variables and 5 segments, the second
// variable at i = 2 starts at (2 * 3 + 1) * 5 = 35. The pointer leads into values_, so the next
// read overwrites what it shows.
const float* StepBlockReader::row(std::int32_t i, std::int32_t variable) const {
  const auto found = std::ranges::lower_bound(rowVariables_, variable);
  if (found == rowVariables_.end() || *found != variable) return nullptr;
  const auto index = static_cast<std::size_t>(found - rowVariables_.begin());
  return values_.data() + (static_cast<std::size_t>(i) * rowVariables_.size() + index) * rowSegments_.size();
}

}  // namespace zqx2csv
