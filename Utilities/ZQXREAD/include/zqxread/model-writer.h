// Writes a ZQX file one step at a time. The file on disk is valid at every
// moment after construction: each step's record is written before the header
// counts it, so a model that stops part-way leaves every completed step readable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "zqxread/export.h"
#include "zqxread/format.h"

namespace zqx {

// A refused call or a failed write; the file keeps every step completed before it.
class ZQXREAD_EXPORT WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ZQXREAD_EXPORT ModelWriter {
 public:
  // Creates the file (replacing one of that name) holding a header, a table of
  // blank names and descriptions, and no steps.
  ModelWriter(const std::filesystem::path& path, std::int32_t segmentCount, std::int32_t variableCount);
  // Closes the file if close() was not called; a failure of that close is lost.
  ~ModelWriter();
  ModelWriter(const ModelWriter&) = delete;
  ModelWriter& operator=(const ModelWriter&) = delete;

  // Before the first step only.
  void setReferenceDate(const DateTime& date);
  // Variable numbers count from 1. Name and description are at most 30 bytes
  // each, any bytes, padded with blanks to 30.
  void setVariable(std::int32_t variable, std::string_view name, std::string_view description);

  // At any time until close; without them the start and end times are those
  // of the first and last steps.
  void setStartTime(double time);
  void setEndTime(double time);

  // Appends one step: its time (finite, not earlier than the step before) and
  // variableCount x segmentCount values, variable-major.
  void appendStep(double time, std::span<const float> values);

  // Writes the final header and closes the file; later calls are refused.
  void close();

  bool isOpen() const { return fd_ >= 0; }
  std::int32_t segmentCount() const { return header_.segmentCount; }
  std::int32_t variableCount() const { return header_.variableCount; }
  std::int32_t stepCount() const { return header_.stepCount; }
  std::size_t valuesPerStep() const { return static_cast<std::size_t>(layout_.valuesPerRecord); }
  const std::filesystem::path& path() const { return path_; }

 private:
  void requireOpen(const char* operation) const;
  void requireNoSteps(const char* operation) const;
  Header headerToWrite(const Header& header) const;
  void writeHeader(const Header& header);
  void writeVariableTable();
  [[noreturn]] void failWrite(const std::string& what, int error) const;

  std::filesystem::path path_;
  int fd_ = -1;
  Header header_;
  Layout layout_;
  std::vector<char> variableTable_;  // VariableEntryBytes per variable
  bool variableTableDirty_ = false;
  std::optional<double> explicitStartTime_;
  std::optional<double> explicitEndTime_;
  double firstStepTime_ = 0.0;
  double lastStepTime_ = 0.0;
  std::vector<unsigned char> recordScratch_;  // record in file byte order on big-endian hosts
};

}  // namespace zqx
