// SPDX-License-Identifier: MIT
// The writer: header and table first, then each record before the header that counts it.
#include "zqxread/model-writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "byte-order.h"
#include "platform/files.h"
#include "writer-file.h"
#include "zqxread/model-file.h"

namespace zqx {

namespace {

// to_chars without a precision gives the shortest text that reads back as the same double, so two
// times that differ at all also differ in an error message. 32 characters hold any double in that
// form.
std::string numberText(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string countsText(std::int32_t segmentCount, std::int32_t variableCount) {
  return std::to_string(variableCount) + " variables x " + std::to_string(segmentCount) + " segments";
}

}  // namespace

// Creates a new file under a temporary name, with a header that counts no steps and a blank
// variable table. The temporary name stays in temporaryPath_ until publishOnce runs, which the
// first appendStep, flush or close brings about.
ModelWriter::ModelWriter(const std::filesystem::path& path, std::int32_t segmentCount, std::int32_t variableCount,
                         WriterOptions options)
    : path_(path), options_(options) {
  // A layout for zero steps is enough here, as a record's offset is worked out from its step
  // number. Room for a further step is checked in appendStep.
  const std::optional<Layout> layout = computeLayout(segmentCount, variableCount, 0);
  if (!layout) {
    throw WriteError(path.string() + ": counts must be 0 or more, not " + countsText(segmentCount, variableCount));
  }
  layout_ = *layout;
  header_.segmentCount = segmentCount;
  header_.variableCount = variableCount;

  detail::WriterFile file = detail::createLockedTemporary(path);
  fd_ = file.fd;
  // The destructor does not run for an object whose constructor throws, so the catch block has to
  // release the file itself.
  try {
    writeHeader(headerToWrite(header_, 0.0));
    writeBlankVariableTable();
  } catch (...) {
    // A file that never got its header would be refused by every reader: leave none.
    detail::abandon(file);
    fd_ = -1;
    throw;
  }
  // Set only after both writes succeeded. A temporaryPath_ that is not empty is what marks the
  // file as not yet published.
  path_ = file.target;
  temporaryPath_ = file.temporary;
}

// Opens a file that already has its name, so temporaryPath_ stays empty and publishOnce does
// nothing. fd_ is set last: until then the catch blocks close the local descriptor.
ModelWriter::ModelWriter(AppendToExisting, const std::filesystem::path& path, std::int32_t segmentCount,
                         std::int32_t variableCount, WriterOptions options)
    : path_(path), options_(options) {
  detail::WriterFile file = detail::openLockedExisting(path);
  try {
    // Checked as a reader checks it, on the very file that is locked.
    const ModelFile existing(file.target);
    // The lock belongs to the open descriptor, while ModelFile opened the file by its path. If
    // another file took that path in between, the counts and times read here would describe a file
    // other than the locked one.
    platform::FileStatus locked;
    platform::FileStatus checked;
    if (platform::fileStatus(file.fd, locked) != 0 || platform::pathStatus(file.target, checked) != 0 ||
        !locked.sameFile(checked)) {
      throw WriteError(path.string() + ": the file was replaced while it was opened to append");
    }
    if (existing.segmentCount() != segmentCount || existing.variableCount() != variableCount) {
      throw WriteError(path.string() + ": holds " + countsText(existing.segmentCount(), existing.variableCount()) +
                       ", not " + countsText(segmentCount, variableCount));
    }
    header_ = existing.header();
    layout_ = *computeLayout(segmentCount, variableCount, 0);
    // Restores the state that headerToWrite and the order check in appendStep rely on. Steps are
    // numbered from 1, so the last one has the number stepCount.
    if (header_.stepCount > 0) {
      firstStepTime_ = existing.stepTime(1);
      lastStepTime_ = existing.stepTime(header_.stepCount);
      lastWrittenTime_ = lastStepTime_;
      // Times that differ from the steps' own were set explicitly: keep them.
      if (header_.startTime != firstStepTime_) explicitStartTime_ = header_.startTime;
      if (header_.endTime != lastStepTime_) explicitEndTime_ = header_.endTime;
    } else {
      // Without steps, headerToWrite writes 0.0 for a time that was not set, so any other value
      // here must have been set explicitly.
      if (header_.startTime != 0.0) explicitStartTime_ = header_.startTime;
      if (header_.endTime != 0.0) explicitEndTime_ = header_.endTime;
    }
  } catch (const OpenError& error) {
    (void)platform::closeFile(file.fd);
    throw WriteError(std::string("cannot append: ") + error.what());
  } catch (const ReadError& error) {
    (void)platform::closeFile(file.fd);
    throw WriteError(path.string() + ": cannot append: " + error.what());
  } catch (...) {
    (void)platform::closeFile(file.fd);
    throw;
  }
  fd_ = file.fd;
  path_ = file.target;
}

ModelWriter::~ModelWriter() {
  if (isOpen()) {
    try {
      close();
    } catch (const WriteError&) {
      // The destructor cannot report; every completed step is already counted.
    }
  }
}

void ModelWriter::failWrite(const std::string& what, int error) const {
  throw WriteError(path_.string() + ": " + what + ": " + platform::errorText(error));
}

void ModelWriter::requireOpen(const char* operation) const {
  if (!isOpen()) throw WriteError(path_.string() + ": " + operation + " after the file was closed");
}

void ModelWriter::requireNoSteps(const char* operation) const {
  if (stepCount() > 0) {
    throw WriteError(path_.string() + ": " + operation + " after the first step was appended");
  }
}

// Takes the header as an argument instead of using header_, so that callers can write a changed
// copy and adopt it only once the write has succeeded.
void ModelWriter::writeHeader(const Header& header) {
  std::array<unsigned char, HeaderBytes> bytes = encodeHeader(header);
  platform::Piece part{bytes.data(), bytes.size()};
  if (const int error = platform::writePiecesAt(fd_, &part, 1, 0)) failWrite("cannot write the header", error);
}

// Blank names and descriptions, written in pieces: the table of a file with
// millions of variables never has to be held in memory.
void ModelWriter::writeBlankVariableTable() {
  // One piece holds 1024 entries. A table of 2500 entries is written as 1024, 1024 and 452, and a
  // table without entries skips the loop.
  constexpr std::uint64_t PieceBytes = std::uint64_t{VariableEntryBytes} * 1024;
  const std::vector<char> blanks(PieceBytes, ' ');
  const std::uint64_t tableBytes = layout_.dataOffset - HeaderBytes;
  for (std::uint64_t done = 0; done < tableBytes;) {
    const std::uint64_t piece = std::min(PieceBytes, tableBytes - done);
    platform::Piece part{const_cast<char*>(blanks.data()), static_cast<std::size_t>(piece)};
    if (const int error = platform::writePiecesAt(fd_, &part, 1, HeaderBytes + done)) {
      failWrite("cannot write the variable table", error);
    }
    done += piece;
  }
}

// An explicit time wins over the steps' own times. The end comes from the last written step, not
// the last appended one: with steps at 5 and 10 in the file and one at 15 still in the buffer, the
// end is 10, in line with the count in the same header.
Header ModelWriter::headerToWrite(const Header& header, double lastWrittenTime) const {
  Header result = header;
  const bool anyStep = header.stepCount > 0;
  result.startTime = explicitStartTime_.value_or(anyStep ? firstStepTime_ : 0.0);
  result.endTime = explicitEndTime_.value_or(anyStep ? lastWrittenTime : 0.0);
  return result;
}

void ModelWriter::setReferenceDate(const DateTime& date) {
  requireOpen("setting the reference date");
  requireNoSteps("setting the reference date");
  // The date is changed in a copy, so a failed write leaves header_ as it was.
  Header updated = header_;
  updated.referenceDate = date;
  writeHeader(headerToWrite(updated, lastWrittenTime_));
  header_ = updated;
}

// Writes the entry straight into the table and keeps no copy in memory. A later call for the same
// variable replaces both its name and its description.
void ModelWriter::setVariable(std::int32_t variable, std::string_view name, std::string_view description) {
  requireOpen("setting a variable");
  requireNoSteps("setting a variable");
  if (variable < 1 || variable > header_.variableCount) {
    throw WriteError(path_.string() + ": variable " + std::to_string(variable) + " is not in 1.." +
                     std::to_string(header_.variableCount));
  }
  if (name.size() > TextFieldBytes || description.size() > TextFieldBytes) {
    throw WriteError(path_.string() + ": the name and description of variable " + std::to_string(variable) +
                     " must be at most 30 bytes each");
  }
  // Text is padded with spaces and has no terminating zero, so a name may fill its whole field.
  char entry[VariableEntryBytes];
  std::memset(entry, ' ', sizeof entry);
  std::memcpy(entry, name.data(), name.size());
  std::memcpy(entry + TextFieldBytes, description.data(), description.size());
  // Variables count from 1, so variable 3 starts two entries into the table. The product is formed
  // in size_t because it could overflow a 32-bit integer.
  const std::size_t offset = static_cast<std::size_t>(VariableEntryBytes) * static_cast<std::size_t>(variable - 1);
  platform::Piece part{entry, sizeof entry};
  if (const int error = platform::writePiecesAt(fd_, &part, 1, HeaderBytes + offset)) {
    failWrite("cannot write the variable table", error);
  }
}

void ModelWriter::setStartTime(double time) {
  requireOpen("setting the start time");
  // headerToWrite reads the member, so the new time has to be in place before the write and is put
  // back if the write fails.
  const std::optional<double> previous = explicitStartTime_;
  explicitStartTime_ = time;
  try {
    writeHeader(headerToWrite(header_, lastWrittenTime_));
  } catch (...) {
    explicitStartTime_ = previous;
    throw;
  }
}

void ModelWriter::setEndTime(double time) {
  requireOpen("setting the end time");
  // Rolled back on failure for the same reason as in setStartTime, so a later header does not
  // carry a time whose setting was reported as failed.
  const std::optional<double> previous = explicitEndTime_;
  explicitEndTime_ = time;
  try {
    writeHeader(headerToWrite(header_, lastWrittenTime_));
  } catch (...) {
    explicitEndTime_ = previous;
    throw;
  }
}

// Writes `stepCount` records that start with step `firstStep`, then the header
// that counts them. A failure leaves the header counting only earlier steps.
void ModelWriter::writeRecords(std::int32_t firstStep, platform::Piece* parts, int partCount, std::int32_t stepCount,
                               double lastTime) {
  // At the records' own offset, so that a retry after a failed write replaces
  // what that write left instead of following it.
  if (const int error = platform::writePiecesAt(fd_, parts, partCount, layout_.recordOffset(firstStep))) {
    const std::int32_t lastStep = firstStep + stepCount - 1;
    failWrite(stepCount == 1 ? "cannot write step " + std::to_string(firstStep)
                             : "cannot write steps " + std::to_string(firstStep) + " to " + std::to_string(lastStep),
              error);
  }
  // The count follows from the step numbers: three records from step 4 on give 4 + 3 - 1 = 6.
  // header_ and lastWrittenTime_ change only after the header is written, so after a failure the
  // next attempt starts from the same step.
  Header updated = header_;
  updated.stepCount = firstStep + stepCount - 1;
  writeHeader(headerToWrite(updated, lastTime));
  header_ = updated;
  lastWrittenTime_ = lastTime;
}

void ModelWriter::appendStep(double time, std::span<const float> values) {
  requireOpen("appending a step");
  if (values.size() != layout_.valuesPerRecord) {
    throw WriteError(path_.string() + ": a step takes " + std::to_string(layout_.valuesPerRecord) + " values (" +
                     countsText(header_.segmentCount, header_.variableCount) + "), not " +
                     std::to_string(values.size()));
  }
  // This has to come before the order check: every comparison with NaN is false, so a NaN time
  // would pass it. Equal times are accepted.
  if (!std::isfinite(time)) throw WriteError(path_.string() + ": a step time must be a finite number");
  if (stepCount() > 0 && time < lastStepTime_) {
    throw WriteError(path_.string() + ": step times must not decrease (" + numberText(time) + " after " +
                     numberText(lastStepTime_) + ")");
  }
  // The limit is tested first, because adding 1 to the largest count would overflow.
  if (stepCount() == std::numeric_limits<std::int32_t>::max() ||
      !computeLayout(header_.segmentCount, header_.variableCount, stepCount() + 1)) {
    throw WriteError(path_.string() + ": the file cannot hold another step");
  }
  const std::int32_t step = stepCount() + 1;
  // If the first step fails, the count stays at 0, and the next attempt sets this time again.
  if (step == 1) firstStepTime_ = time;
  publishOnce();  // a new file carries its name from its first step on, also when the step is only collected

  const auto recordBytes = static_cast<std::size_t>(layout_.recordBytes);
  // Buffering is off when bufferBytes is 0, and a record larger than the whole buffer takes the
  // direct path below.
  if (options_.bufferBytes > 0 && recordBytes <= options_.bufferBytes) {
    // With a limit of 1000 bytes and records of 400, two steps are collected, and the third would
    // need 1200, so those two are written first. If flush throws, the new step has not been added.
    if (buffer_.size() + recordBytes > options_.bufferBytes) flush();
    const std::size_t at = buffer_.size();
    buffer_.resize(at + recordBytes);
    detail::storeF64(&buffer_[at], time);
    unsigned char* out = &buffer_[at + StepTimeBytes];
    // The file stores little-endian values, so such a host can copy them in one block and others
    // convert each value.
    if constexpr (detail::hostIsLittleEndian) {
      if (!values.empty()) std::memcpy(out, values.data(), values.size_bytes());
    } else {
      for (std::size_t i = 0; i < values.size(); ++i) detail::storeF32(out + ValueBytes * i, values[i]);
    }
    ++bufferedSteps_;
    // lastWrittenTime_ stays unchanged, since this step is only in memory.
    lastStepTime_ = time;
    return;
  }

  // Collected steps have to go first: the header written for this step counts all steps before it
  // as well.
  flush();
  unsigned char timeBytes[StepTimeBytes];
  detail::storeF64(timeBytes, time);
  platform::Piece parts[2];
  parts[0] = {timeBytes, sizeof timeBytes};
  // Declared outside the branch because parts[1] points into it until writeRecords returns.
  std::vector<unsigned char> bigEndianValues;
  if constexpr (detail::hostIsLittleEndian) {
    parts[1] = {const_cast<float*>(values.data()), values.size_bytes()};
  } else {
    bigEndianValues.resize(values.size_bytes());
    for (std::size_t i = 0; i < values.size(); ++i) detail::storeF32(&bigEndianValues[ValueBytes * i], values[i]);
    parts[1] = {bigEndianValues.data(), bigEndianValues.size()};
  }
  writeRecords(step, parts, 2, 1, time);
  // Updated only after the write, so a step that failed does not restrict the time of the next
  // attempt.
  lastStepTime_ = time;
}

void ModelWriter::publishOnce() {
  if (temporaryPath_.empty()) return;
  detail::WriterFile file{fd_, path_, temporaryPath_};
  detail::publish(file);
  // Cleared only once publish has returned. If it throws, the name remains, so a later call tries
  // again and close can still remove the file.
  temporaryPath_.clear();
}

// Round to nearest, as the conversion does; values beyond the float range
// are taken to the infinity they round to, without relying on the
// conversion's undefined overflow.
static float nearestFloat(double value) {
  constexpr double roundsToInfinity = 0x1.ffffffp127;  // the largest float plus half its spacing
  // The limit itself lies halfway between the largest float and the next power of two, and ties go
  // to even, which is infinity here; hence >= and not >. NaN fails both tests and is converted as
  // NaN.
  if (value >= roundsToInfinity) return std::numeric_limits<float>::infinity();
  if (value <= -roundsToInfinity) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

void ModelWriter::appendStep(double time, std::span<const double> values) {
  requireOpen("appending a step");
  // A member, so its memory is reused from step to step. The number of values is checked by the
  // float overload.
  narrowed_.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) narrowed_[i] = nearestFloat(values[i]);
  appendStep(time, std::span<const float>(narrowed_));
}

void ModelWriter::flush(bool syncToDisk) {
  flush();
  if (!syncToDisk) return;
  // Records and header are both written by now, so the sync covers the two together.
  if (const int error = platform::syncFile(fd_)) failWrite("cannot sync", error);
}

void ModelWriter::flush() {
  requireOpen("flushing");
  publishOnce();
  if (bufferedSteps_ == 0) return;
  platform::Piece part{buffer_.data(), buffer_.size()};
  // The buffer holds consecutive records, so one write at the first step's offset places them all.
  // With 4 steps in the header and 3 collected, they become steps 5 to 7.
  writeRecords(header_.stepCount + 1, &part, 1, bufferedSteps_, lastStepTime_);
  // Emptied only after success: when writeRecords throws, the steps stay and the next flush writes
  // them again at the same place.
  buffer_.clear();
  bufferedSteps_ = 0;
}

// A second call does nothing. If a step before the final closeFile fails, the descriptor is still
// closed and the writer counts as closed, so close cannot be retried.
void ModelWriter::close() {
  if (!isOpen()) return;
  const int fd = fd_;
  try {
    flush();  // publishes a file that had no step yet
    writeHeader(headerToWrite(header_, lastWrittenTime_));
    if (const int error = platform::syncFile(fd)) failWrite("cannot sync", error);
  } catch (...) {
    // A file that never carried its name goes with its writer.
    if (!temporaryPath_.empty()) (void)platform::removeFile(temporaryPath_);
    (void)platform::closeFile(fd);
    fd_ = -1;
    throw;
  }
  // Reset before closing, so that after a failed close the destructor does not close the same
  // descriptor number again.
  fd_ = -1;
  if (const int error = platform::closeFile(fd); error != 0) failWrite("cannot close", error);
}

}  // namespace zqx
