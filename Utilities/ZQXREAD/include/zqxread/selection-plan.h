// SPDX-License-Identifier: MIT
// The reads of a block over steps x variables x segments, planned once for a
// file's layout and run for any range of steps (ModelFile::readSelection).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "zqxread/export.h"
#include "zqxread/format.h"

namespace zqx {

// What a plan gives besides the values.
struct SelectionOptions {
  // Read each step's time with the values (the readSelection overload with times).
  bool withStepTimes = false;
  // Numbers the file does not hold give the quiet NaN (sign bit clear) instead
  // of std::out_of_range.
  bool missingAsNaN = false;
};

// The variables and segments of a selection, given as lists in any order with
// repeats allowed: the values of one step are laid out as
//   values[i * segmentCount() + j] for variables[i] at segments[j].
// The plan reads each needed byte of a record once: the wanted byte ranges of
// a record in file order, neighbours joined where the bytes between them cost
// less than one more read, and whole steps side by side in one read when a
// record is wanted nearly whole. Its memory follows the values selected, never
// the distance between the first and the last of them.
class ZQXREAD_EXPORT SelectionPlan {
 public:
  SelectionPlan() = default;
  // Throws std::out_of_range for a number the layout does not hold (unless
  // options.missingAsNaN), std::bad_alloc when the tables do not fit.
  SelectionPlan(std::int32_t fileSegmentCount, std::int32_t fileVariableCount, const Layout& layout,
                std::span<const std::int32_t> variables, std::span<const std::int32_t> segments,
                SelectionOptions options = {});

  std::size_t variableCount() const { return variableCount_; }
  std::size_t segmentCount() const { return segmentCount_; }
  std::size_t valuesPerStep() const { return variableCount_ * segmentCount_; }
  bool withStepTimes() const { return withStepTimes_; }

  // A byte range of every record, and where a step's copy of it lies in the
  // step's part of the read buffer.
  struct Piece {
    std::uint64_t offsetInRecord;
    std::uint64_t bytes;
    std::uint64_t bufferOffset;
  };
  // Copies `count` values from a step's part of the buffer to its values.
  struct Copy {
    std::uint64_t bufferOffset;  // bytes
    std::size_t valueIndex;      // in the step's values
    std::size_t count;
  };
  // A value that the file does not hold (missingAsNaN): its index in a step's values.
  const std::vector<Piece>& pieces() const { return pieces_; }
  const std::vector<Copy>& copies() const { return copies_; }
  const std::vector<std::size_t>& missing() const { return missing_; }
  // Bytes of one step's part of the buffer. With wholeSteps(), a step's part is
  // its record from the first piece on (steps lie recordBytes apart), read for
  // a run of steps at once; otherwise the pieces one after the other, each
  // read on its own.
  std::uint64_t stepBufferBytes() const { return stepBufferBytes_; }
  // The read space (SelectionBuffer) that reading `steps` steps takes: the
  // steps go through it a run of a few MiB at a time.
  std::uint64_t readSpaceBytes(std::int32_t steps) const;
  bool wholeSteps() const { return wholeSteps_; }
  std::uint64_t timeBufferOffset() const { return timeBufferOffset_; }
  std::uint64_t recordBytes() const { return recordBytes_; }

 private:
  std::size_t variableCount_ = 0;
  std::size_t segmentCount_ = 0;
  bool withStepTimes_ = false;
  bool wholeSteps_ = false;
  std::uint64_t recordBytes_ = 0;
  std::uint64_t stepBufferBytes_ = 0;
  std::uint64_t timeBufferOffset_ = 0;
  std::vector<Piece> pieces_;
  std::vector<Copy> copies_;
  std::vector<std::size_t> missing_;
};

// A reusable read buffer for repeated readSelection calls of one thread: it
// keeps its memory between calls (at most a few MiB, or one step's pieces).
// It also keeps the system's batched-read queue, when there is one, open.
class ZQXREAD_EXPORT SelectionBuffer {
 public:
  SelectionBuffer();
  ~SelectionBuffer();
  SelectionBuffer(SelectionBuffer&&) noexcept;
  SelectionBuffer& operator=(SelectionBuffer&&) noexcept;

  unsigned char* reserve(std::size_t bytes);

 private:
  friend class ModelFile;
  struct Batch;
  std::vector<unsigned char> bytes_;
  std::unique_ptr<Batch> batch_;  // made at the first batched read
};

}  // namespace zqx
