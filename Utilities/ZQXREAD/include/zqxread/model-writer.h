// SPDX-License-Identifier: MIT
// Writes a ZQX file one step at a time. A new file is built under a temporary
// name beside its target and renamed over it before its first step, so the
// target is at every moment either the old file, untouched, or a valid new
// one: each step's record is written before the header counts it, so a model
// that stops part-way leaves every written step readable. A writer holds an
// exclusive lock (flock) on its file while open; a second writer of the same
// path is refused. One object serves one thread at a time.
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

namespace zqx::platform {
struct Piece;
}

namespace zqx {

// A refused call or a failed write; the file keeps every step completed before it.
class ZQXREAD_EXPORT WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WriterOptions {
  // 0: every step is written, and counted in the header, before appendStep
  // returns. Otherwise steps are collected up to this many bytes and written
  // together (by flush(), close(), or when the next would not fit): far fewer
  // writes for small steps, but a process that stops loses the steps collected.
  std::size_t bufferBytes = 0;
};

// Selects the constructor that continues an existing file.
struct AppendToExisting {};

class ZQXREAD_EXPORT ModelWriter {
 public:
  // Creates the file (replacing one of that name) holding a header, a table of
  // blank names and descriptions, and no steps.
  ModelWriter(const std::filesystem::path& path, std::int32_t segmentCount, std::int32_t variableCount,
              WriterOptions options = {});
  // Opens an existing valid file to append steps after its last one (a
  // restarted run). Refuses a file whose counts differ from those given; the
  // steps already there, its names and its reference date are never
  // rewritten. Explicit start and end times found in it are kept.
  ModelWriter(AppendToExisting, const std::filesystem::path& path, std::int32_t segmentCount,
              std::int32_t variableCount, WriterOptions options = {});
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
  // The same with double values, each stored as the nearest float (beyond
  // the float range: an infinity of its sign; NaN stays NaN).
  void appendStep(double time, std::span<const double> values);

  // Writes the collected steps and counts them in the header. If the write
  // fails, the steps stay collected and a later flush may try again.
  void flush();
  // The same; with `syncToDisk`, also waits until the file's bytes are on the
  // disk (fsync), so that the steps counted survive a power loss.
  void flush(bool syncToDisk);

  // Writes the collected steps and the final header, syncs the file to the
  // disk and closes it; later calls are refused.
  void close();

  bool isOpen() const { return fd_ >= 0; }
  std::int32_t segmentCount() const { return header_.segmentCount; }
  std::int32_t variableCount() const { return header_.variableCount; }
  std::int32_t stepCount() const { return header_.stepCount + bufferedSteps_; }  // appended so far
  std::size_t valuesPerStep() const { return static_cast<std::size_t>(layout_.valuesPerRecord); }
  const std::filesystem::path& path() const { return path_; }

 private:
  void requireOpen(const char* operation) const;
  void requireNoSteps(const char* operation) const;
  void writeRecords(std::int32_t firstStep, platform::Piece* parts, int partCount, std::int32_t stepCount, double lastTime);
  Header headerToWrite(const Header& header, double lastWrittenTime) const;
  void writeHeader(const Header& header);
  void writeBlankVariableTable();
  [[noreturn]] void failWrite(const std::string& what, int error) const;
  void publishOnce();

  std::filesystem::path path_;
  std::filesystem::path temporaryPath_;  // where a new file is built; empty once it carries its name
  int fd_ = -1;
  Header header_;
  Layout layout_;
  bool variableTableDirty_ = false;
  std::optional<double> explicitStartTime_;
  std::optional<double> explicitEndTime_;
  WriterOptions options_;
  double firstStepTime_ = 0.0;
  double lastStepTime_ = 0.0;     // of the last step appended
  double lastWrittenTime_ = 0.0;  // of the last step counted in the header
  std::int32_t bufferedSteps_ = 0;
  std::vector<unsigned char> buffer_;  // collected records, in file byte order
  std::vector<float> narrowed_;       // double values of one step, stored as float
};

}  // namespace zqx
