// Read access to a ZQX file: checked once at open, then any value, step time,
// name or description in constant time. Values and times are read with
// positioned reads through a small block cache, names from a mapping of the
// variable table; nothing else of the file is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "zqxread/export.h"
#include "zqxread/format.h"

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

// A read that failed after the file was opened: an I/O error, or a file cut
// shorter since it was checked.
class ZQXREAD_EXPORT ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One object serves one thread at a time (its block cache is not shared);
// open the file once per thread to read from several.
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

  // The 30 stored bytes, whatever they hold. Numbers count from 1; one that
  // the file does not hold throws std::out_of_range. Values and times throw
  // ReadError when the read fails.
  std::string_view variableName(std::int32_t variable) const;
  std::string_view variableDescription(std::int32_t variable) const;
  double stepTime(std::int32_t step) const;
  float value(std::int32_t variable, std::int32_t segment, std::int32_t step) const;

  // Copies every value of one step, variable-major (variableCount x segmentCount).
  void readStepValues(std::int32_t step, std::span<float> values) const;

  // Block reads into the caller's array; a range the file does not hold
  // throws std::out_of_range, a wrong-sized array std::invalid_argument.
  void readBlock(std::int32_t variable, std::int32_t firstSegment, std::int32_t segmentCount, std::int32_t firstStep,
                 std::int32_t stepCount, std::span<float> out) const;
  void readSeries(std::int32_t variable, std::int32_t segment, std::int32_t firstStep, std::int32_t stepCount,
                  std::span<float> out) const;
  void readStepTimes(std::int32_t firstStep, std::int32_t stepCount, std::span<double> out) const;
  void verifyUnchanged() const;

  // Tells the system that the steps will be read in order, start to end.
  void adviseSequentialReading() const;

 private:
  struct BlockCache;
  void readBytes(std::uint64_t offset, unsigned char* destination, std::size_t count) const;
  void readDirect(std::uint64_t offset, unsigned char* destination, std::size_t count) const;
  void release() noexcept;

  Header header_;
  Layout layout_;
  int fd_ = -1;
  const unsigned char* table_ = nullptr;  // header and variable table, mapped
  std::size_t tableBytes_ = 0;
  mutable std::unique_ptr<BlockCache> cache_;  // made at the first value read
};

}  // namespace zqx
