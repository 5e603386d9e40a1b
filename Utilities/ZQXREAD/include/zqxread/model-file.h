// SPDX-License-Identifier: MIT
// Read access to a ZQX file: checked once at open, then any value, step time,
// name or description in constant time, and blocks of values in bulk. Single
// values and times are read with positioned reads through a small block cache;
// blocks go straight into the caller's array; names come from a copy of the
// variable table taken at the open (or, for a huge table, read on demand).
// Nothing of the file is mapped, so a file cut while open gives ReadError,
// never a signal.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "zqxread/export.h"
#include "zqxread/format.h"
#include "zqxread/selection-plan.h"

namespace zqx {

// Why a file was refused; the numbers are the statuses of the C interface.
enum class OpenStatus : std::int32_t {
  opened = 0,
  cannotOpen = 1,          // missing, unreadable, or not a regular file
  notZqxFile = 2,          // shorter than a header, or the magic does not match
  unsupportedVersion = 3,  // format version or header size other than 1 and 128
  sizeMismatch = 4,        // negative or overflowing counts, or a file shorter than its counts
};

class ZQXREAD_EXPORT OpenError : public std::runtime_error {
 public:
  OpenError(OpenStatus status, const std::string& message);
  OpenStatus status() const noexcept { return status_; }

 private:
  OpenStatus status_;
};

// A read that failed after the file was opened: an I/O error (systemError()
// is its errno), a file cut shorter than its counts, or a file replaced in
// place (systemError() 0).
class ZQXREAD_EXPORT ReadError : public std::runtime_error {
 public:
  explicit ReadError(const std::string& message, int systemError = 0)
      : std::runtime_error(message), systemError_(systemError) {}
  int systemError() const noexcept { return systemError_; }

 private:
  int systemError_;
};

// A stored name or description: its 30 bytes, whatever they hold.
struct TextField {
  std::array<char, TextFieldBytes> bytes{};
  std::string_view view() const { return {bytes.data(), bytes.size()}; }
  std::string str() const { return std::string(view()); }
  bool operator==(std::string_view other) const { return view() == other; }
};

// Every const member may be called from several threads at once: the block
// cache of the single-value reads is behind a lock, and the block reads share
// no state.
class ZQXREAD_EXPORT ModelFile {
 public:
  // Opens and checks the file; throws OpenError when it is refused.
  explicit ModelFile(const std::filesystem::path& path);
  ~ModelFile();
  ModelFile(ModelFile&& other) noexcept;
  ModelFile& operator=(ModelFile&& other) noexcept;
  ModelFile(const ModelFile&) = delete;
  ModelFile& operator=(const ModelFile&) = delete;

  const Header& header() const { return header_; }
  const Layout& layout() const { return layout_; }
  std::int32_t segmentCount() const { return header_.segmentCount; }
  std::int32_t variableCount() const { return header_.variableCount; }
  std::int32_t stepCount() const { return header_.stepCount; }
  const DateTime& referenceDate() const { return header_.referenceDate; }
  double startTime() const { return header_.startTime; }
  double endTime() const { return header_.endTime; }

  bool holdsVariable(std::int32_t variable) const { return variable >= 1 && variable <= variableCount(); }
  bool holdsSegment(std::int32_t segment) const { return segment >= 1 && segment <= segmentCount(); }
  bool holdsStep(std::int32_t step) const { return step >= 1 && step <= stepCount(); }

  // Numbers count from 1; one that the file does not hold throws
  // std::out_of_range. A read that fails throws ReadError.
  TextField variableName(std::int32_t variable) const;
  TextField variableDescription(std::int32_t variable) const;
  double stepTime(std::int32_t step) const;
  float value(std::int32_t variable, std::int32_t segment, std::int32_t step) const;

  // Block reads into the caller's array. A range the file does not hold
  // throws std::out_of_range and an array of the wrong size
  // std::invalid_argument, before anything is written. A read that fails
  // (ReadError, std::bad_alloc) leaves the quiet NaN in every element of the
  // caller's arrays, never a mix of new values and old contents.

  // The block of values over steps x variables x segments, with the variables
  // and the segments as lists in any order, repeats allowed, laid out
  //   values[((t - firstStep) * variables.size() + i) * segments.size() + j]
  // for variables[i] at segments[j]. A plan is made once and run for any
  // steps, by any number of threads at once; `times` (the plan made
  // withStepTimes) receives the steps' times from the same reads; a buffer
  // kept by the caller saves allocating one per call.
  SelectionPlan planSelection(std::span<const std::int32_t> variables, std::span<const std::int32_t> segments,
                              SelectionOptions options = {}) const;
  void readSelection(const SelectionPlan& plan, std::int32_t firstStep, std::int32_t stepCount,
                     std::span<float> values, std::span<double> times = {}, SelectionBuffer* buffer = nullptr) const;
  void readSelection(std::span<const std::int32_t> variables, std::span<const std::int32_t> segments,
                     std::int32_t firstStep, std::int32_t stepCount, std::span<float> values) const;

  // Every value of one step, variable-major (variableCount x segmentCount).
  void readStepValues(std::int32_t step, std::span<float> values) const;
  // One variable at segmentCount segments from firstSegment over stepCount
  // steps from firstStep, step-major:
  // values[(t - firstStep) * segmentCount + (s - firstSegment)].
  void readBlock(std::int32_t variable, std::int32_t firstSegment, std::int32_t segmentCount,
                 std::int32_t firstStep, std::int32_t stepCount, std::span<float> values) const;
  // One segment's series of one variable over stepCount steps from firstStep.
  void readSeries(std::int32_t variable, std::int32_t segment, std::int32_t firstStep, std::int32_t stepCount,
                  std::span<float> values) const;
  // The times of stepCount steps from firstStep.
  void readStepTimes(std::int32_t firstStep, std::int32_t stepCount, std::span<double> times) const;
  // The stored (little-endian) bytes [offsetInRecord, offsetInRecord +
  // bytesPerStep) of each record of stepCount steps from firstStep, one after
  // the other; offsets count from the record's start (its time is bytes 0-7).
  // A read that fails leaves the bytes zero.
  void readRecordBytes(std::int32_t firstStep, std::int32_t stepCount, std::uint64_t offsetInRecord,
                       std::size_t bytesPerStep, std::span<unsigned char> bytes) const;

  // Throws ReadError when the file was cut, replaced or rewritten since the
  // open. The rule:
  // - the open file must still hold every byte its counts need, and its path
  //   must still name the same file (device and file index);
  // - the header must be as read at the open but for a larger step count and
  //   new start and end times (what a writer still appending changes);
  // - when the file's change time or size moved since the last check, it was
  //   written to: an appending writer only adds records past the end and
  //   rewrites those header fields, so the stored samples (the first bytes of
  //   the variable table, of the first record and of the last record the open
  //   found) must read as they did, and `sameAsRead`, when given, must
  //   confirm what the caller read last (re-reading it and comparing).
  // Cost: one fstat, one stat and one header read; after a write, a few
  // more small reads.
  void verifyUnchanged(const std::function<bool()>& sameAsRead = {}) const;

  // Tells the system that the steps will be read in order, start to end.
  void adviseSequentialReading() const;

 private:
  struct BlockCache;
  struct ChangeCheck;
  void readPieces(const SelectionPlan& plan, std::int32_t firstStep, std::size_t stepCount, unsigned char* buffer,
                  SelectionBuffer& scratch) const;
  void readBytes(std::uint64_t offset, unsigned char* destination, std::size_t count) const;
  void readDirect(std::uint64_t offset, unsigned char* destination, std::size_t count) const;
  TextField readTextField(std::uint64_t offset) const;
  void release() noexcept;

  Header header_;
  Layout layout_;
  int fd_ = -1;
  std::filesystem::path path_;
  std::array<unsigned char, HeaderBytes> headerBytes_{};  // as read at the open
  std::vector<char> table_;  // the variable table, when it is small enough to copy
  std::unique_ptr<BlockCache> cache_;  // its lock exists from the open, its blocks from the first value read
  std::unique_ptr<ChangeCheck> check_;  // the file's identity, change time and samples at the last check
};

}  // namespace zqx
