// SPDX-License-Identifier: MIT
// zqx import: a ZQX file from a tidy CSV table, checked row by row.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "command-line.h"
#include "commands.h"
#include "common/csv-reader.h"
#include "common/number-text.h"
#include "common/spreadsheet-cell.h"
#include "netcdf-import.h"
#include "pending-output.h"
#include "platform/console.h"
#include "platform/utf8-names.h"
#include "reference-date.h"
#include "zqxread/model-writer.h"

namespace zqxtool {

namespace {

// Turns a CSV table into a model file, one step at a time, and hands netCDF input to a separate
// importer. The entry point checks the options, prepares a pending output, tells the input kinds
// apart by their first bytes and commits the CSV result once the whole table is read. The CSV
// importer is a small state machine: rows gather in a row-major buffer until a step is complete,
// then are reordered and appended to the writer. A step's end shows only when the next row or the
// end of input arrives, so writing lags one row behind reading.
constexpr const char* ImportHelp =
#ifdef ZQX_NETCDF_ABSENT
    "Usage: zqx import INPUT -o FILE [--reference-date YYYY-MM-DD]\n"
    "\n"
    "INPUT is a CSV table, or '-' for a CSV table on standard input.\n"
#else
    "Usage: zqx import INPUT -o FILE [--reference-date YYYY-MM-DD]\n"
    "       [--variables NAMES] [--time-dim NAME] [--segment-dim NAME]\n"
    "\n"
    "INPUT is a CSV table, '-' for a CSV table on standard input, or a netCDF file.\n"
#endif
    "\n"
    "Builds a ZQX file from a CSV table with the header 'time,segment,NAME1,NAME2,...'\n"
    "and one row per step and segment:\n"
    "  - time: the step's time in days (with fraction) since 00:00 of the reference date;\n"
    "  - segment: 1 to S; the rows of one step are together, segments in order 1..S,\n"
    "    every segment present; the first step fixes S;\n"
    "  - one value per variable, a number that fits a 32-bit float (nan and inf allowed).\n"
    "Steps come in increasing time. Names are at most 30 bytes; fields may be quoted.\n"
    "Blank lines are skipped. A bad row is reported with its line number, and no file\n"
    "is left under the output name unless the whole table was read. A field is at\n"
    "most 1 MiB.\n"
    "\n"
#ifndef ZQX_NETCDF_ABSENT
    "From a netCDF file (CF conventions): the time dimension is the unlimited one,\n"
    "or the one named 'time'; the segments are the other dimension of the float and\n"
    "double variables over (time, X). Each such variable becomes a ZQX variable,\n"
    "named by its name and described by its long_name; values equal to _FillValue or\n"
    "missing_value become NaN. Times are converted from their units (days, hours,\n"
    "minutes or seconds since a date; standard calendar) to days since the reference\n"
    "date, which is the date of the units unless -r is given. Variables that a ZQX\n"
    "file cannot hold (other dimensions, other types, names over 30 bytes) are\n"
    "skipped with a message naming them.\n"
    "\n"
#endif
    "Options:\n"
    "  -o, --output FILE              the ZQX file to write (required)\n"
    "  -r, --reference-date DATE      YYYY-MM-DD or 'YYYY-MM-DD HH:MM:SS' (CSV default 2000-01-01)\n"
#ifndef ZQX_NETCDF_ABSENT
    "      --variables NAMES          netCDF: only these variables, comma-separated\n"
    "      --time-dim NAME            netCDF: the dimension of the steps\n"
    "      --segment-dim NAME         netCDF: the dimension of the segments\n"
#endif
    ;

// The output is renamed into place only when complete, so steps are collected and written in large blocks.
constexpr zqx::WriterOptions BufferedWriting{4 << 20};

// The netCDF names are known in every build, so parsing accepts them; runImport refuses them once
// the input turns out to be a table.
constexpr KnownOption ImportOptions[] = {{"output", 'o'},   {"reference-date", 'r'}, {"variables", 0},
                                         {"time-dim", 0}, {"segment-dim", 0}};

// The first bytes of the netCDF formats: classic, 64-bit offset, CDF-5, and HDF5 (netCDF-4).
bool isNetcdfFile(const std::string& path) {
  // A path that cannot be opened counts as not netCDF, so runImport carries on with it as a CSV
  // table.
  std::FILE* file = zqx::platform::openStream(zqx::platform::pathFromUtf8(path), "rb");
  if (file == nullptr) return false;
  unsigned char bytes[8] = {};
  const std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  // The count read is tested as well, so a file shorter than a signature cannot match: three bytes
  // "CDF" give got = 3 and fail.
  const bool classic = got >= 4 && bytes[0] == 'C' && bytes[1] == 'D' && bytes[2] == 'F' &&
                       (bytes[3] == 1 || bytes[3] == 2 || bytes[3] == 5);
  constexpr unsigned char Hdf5[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1A, '\n'};
  return classic || (got == 8 && std::equal(bytes, bytes + 8, Hdf5));
}

// Cuts blanks and tabs at both ends; a field of nothing else becomes empty. For " 12\t" first is 1
// and the last kept position is 2, so two characters are taken.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string inQuotes(const std::string& text) { return "'" + text + "'"; }

// Rows become steps: the rows of the first step set the segment count, every
// later step must repeat segments 1..S at one time, later than the step before.
class TableImporter {
 public:
  // The reader is held by reference and must outlive the importer. The output path is only stored
  // here; the writer opens later, when the counts are known.
  TableImporter(CsvReader& reader, std::string inputName, const std::filesystem::path& output,
                const zqx::DateTime& referenceDate)
      : reader_(reader), inputName_(std::move(inputName)), output_(output), referenceDate_(referenceDate) {}

  void run() {
    std::vector<std::string> fields;
    // No record has been read yet, so the line number is given as 1 instead of being asked from
    // the reader.
    if (!reader_.next(fields)) fail(1, "the file is empty; it needs the header time,segment,NAME1,...");
    readHeader(fields);
    while (reader_.next(fields)) takeRow(fields);
    finish();
  }

 private:
  [[noreturn]] void fail(long line, const std::string& what) const {
    throw CommandError(inputName_ + ": line " + std::to_string(line) + ": " + what);
  }

  void readHeader(const std::vector<std::string>& fields) {
    if (fields.size() < 2 || trimmed(fields[0]) != "time" || trimmed(fields[1]) != "segment") {
      fail(reader_.recordLine(), "the header must begin with time,segment");
    }
    // A name that an export quoted against spreadsheet formulas reads back as it was stored.
    names_.clear();
    // Names are not trimmed, unlike the two fixed headings, so blanks in them are kept. The length
    // check below works on the restored name, in bytes, not characters.
    for (auto field = fields.begin() + 2; field != fields.end(); ++field) names_.emplace_back(restoredCell(*field));
    for (const std::string& name : names_) {
      if (name.size() > zqx::TextFieldBytes) fail(reader_.recordLine(), "name " + inQuotes(name) + " is longer than 30 bytes");
    }
    if (names_.size() > static_cast<std::size_t>(INT32_MAX)) fail(reader_.recordLine(), "too many variables");
  }

  // Checks one row and stores it in the current step. Time and segment are settled first, because
  // they decide whether the rows held so far must be written before this row's values overwrite
  // them.
  void takeRow(const std::vector<std::string>& fields) {
    const long line = reader_.recordLine();
    if (fields.size() != names_.size() + 2) {
      fail(line, std::to_string(fields.size()) + " fields, the header has " + std::to_string(names_.size() + 2));
    }
    const std::optional<double> time = parseDouble(trimmed(fields[0]));
    // A NaN time would make the order and equality tests below meaningless, so it is stopped here
    // along with the infinities.
    if (!time || !std::isfinite(*time)) fail(line, "time " + inQuotes(fields[0]) + " is not a finite number");
    const std::string segmentText = trimmed(fields[1]);
    const std::optional<double> segmentNumber = parseDouble(segmentText);
    // NaN fails because it is unequal to its own floor, and infinity fails the upper bound. Both
    // must be gone before the cast below, which is undefined for values out of range.
    if (!segmentNumber || *segmentNumber != std::floor(*segmentNumber) || *segmentNumber < 1 ||
        *segmentNumber > INT32_MAX) {
      fail(line, "segment " + inQuotes(fields[1]) + " is not a segment number (1 or more)");
    }
    const auto segment = static_cast<std::int64_t>(*segmentNumber);

    // A step starts on the very first row, after S rows once S is known, or, while S is unknown,
    // when the time changes. With three rows at time 0 and then one at time 1, the fourth row
    // starts a step and S becomes 3. Once S is known, a time change alone starts nothing, so a
    // short step is caught in the else branch.
    const bool startsStep = rowsInStep_ == 0 || (segmentCount_ > 0 && rowsInStep_ == segmentCount_) ||
                            (segmentCount_ == 0 && *time != stepTime_);
    // The finished step must be written before stepTime_ and rowsInStep_ are reset, since
    // writeStep reads the old time and the old rows.
    if (startsStep) {
      if (segmentCount_ == 0 && rowsInStep_ > 0) {
        segmentCount_ = rowsInStep_;  // the first step is complete: it fixed the segment count
        writeStep();
      } else if (segmentCount_ > 0 && rowsInStep_ == segmentCount_) {
        writeStep();
      }
      // writeStep has just updated previousStepTime_, so this compares with the step directly
      // before. Equal times fail too: with S = 3, a fourth row at the same time ends here.
      if (stepsWritten_ > 0 && !(*time > previousStepTime_)) {
        fail(line, "time " + inQuotes(fields[0]) + " is not after the time of the step before; steps must come in increasing time");
      }
      if (segment != 1) {
        fail(line, "segment " + std::to_string(segment) + " begins a step; each step lists segments 1 to " +
                       (segmentCount_ > 0 ? std::to_string(segmentCount_) : std::string("S")) + " in order");
      }
      stepTime_ = *time;
      rowsInStep_ = 0;
    } else {
      // The parsed numbers are compared, not their texts, so two spellings of one number still
      // belong to the same step.
      if (*time != stepTime_) {
        fail(line, "time " + inQuotes(fields[0]) + " differs from the time of the step's segment 1; expected segment " +
                       std::to_string(rowsInStep_ + 1) + " of that step");
      }
      // Segments count from 1 and rowsInStep_ from 0: after two rows only segment 3 fits, so
      // duplicates and gaps both fail.
      if (segment != rowsInStep_ + 1) {
        fail(line, "segment " + std::to_string(segment) + " where segment " + std::to_string(rowsInStep_ + 1) +
                       " was expected; each step lists its segments 1 to S in order");
      }
    }
    // The buffer grows row by row, as S is unknown during the first step, and never shrinks; later
    // steps reuse it. The third row of two variables needs 6 values.
    if (pendingRows_.size() < static_cast<std::size_t>(rowsInStep_ + 1) * names_.size()) {
      pendingRows_.resize(static_cast<std::size_t>(rowsInStep_ + 1) * names_.size());
    }
    for (std::size_t v = 0; v < names_.size(); ++v) {
      const std::optional<float> value = parseFloat(trimmed(fields[v + 2]));
      if (!value) {
        fail(line, "value " + inQuotes(fields[v + 2]) + " of " + inQuotes(names_[v]) + " is not a number that fits a 32-bit float");
      }
      pendingRows_[static_cast<std::size_t>(rowsInStep_) * names_.size() + v] = *value;
    }
    // The row counts only once all its values are stored. lastLine_ then names the last accepted
    // row for errors found in writeStep or finish.
    ++rowsInStep_;
    lastLine_ = line;
  }

  // Writes the collected step; callers must have set segmentCount_ and hold exactly that many
  // rows. The first call creates the writer, whose constructor needs the segment count.
  void writeStep() {
    if (!writer_) {
      if (segmentCount_ > INT32_MAX) fail(lastLine_, "too many segments");
      writer_.emplace(output_, static_cast<std::int32_t>(segmentCount_), static_cast<std::int32_t>(names_.size()),
                      BufferedWriting);
      writer_->setReferenceDate(referenceDate_);
      // Variable numbers in the file start at 1, names_ at 0. The table has no descriptions, so
      // they are left empty.
      for (std::size_t v = 0; v < names_.size(); ++v) writer_->setVariable(static_cast<std::int32_t>(v + 1), names_[v], "");
      stepValues_.resize(writer_->valuesPerStep());
    }
    // Rows hold one segment's variables; the file holds one variable's segments together.
    const auto segments = static_cast<std::size_t>(segmentCount_);
    // With 3 segments and 2 variables, the second segment's second value (s = 1, v = 1) moves from
    // pendingRows_[3] to stepValues_[4].
    for (std::size_t s = 0; s < segments; ++s) {
      for (std::size_t v = 0; v < names_.size(); ++v) stepValues_[v * segments + s] = pendingRows_[s * names_.size() + v];
    }
    writer_->appendStep(stepTime_, stepValues_);
    previousStepTime_ = stepTime_;
    ++stepsWritten_;
    rowsInStep_ = 0;
  }

  // No later row closes the last step, so it is closed here. If the table holds a single step, its
  // row count becomes S and it cannot be short; otherwise a partial step is an error.
  void finish() {
    if (rowsInStep_ > 0) {
      if (segmentCount_ == 0) segmentCount_ = rowsInStep_;
      if (rowsInStep_ < segmentCount_) {
        fail(lastLine_, "the last step has " + std::to_string(rowsInStep_) + " of its " + std::to_string(segmentCount_) +
                            " segments");
      }
      writeStep();
    }
    if (!writer_) {  // a header without rows: a file with no steps
      writer_.emplace(output_, 0, static_cast<std::int32_t>(names_.size()));
      writer_->setReferenceDate(referenceDate_);
      for (std::size_t v = 0; v < names_.size(); ++v) writer_->setVariable(static_cast<std::int32_t>(v + 1), names_[v], "");
    }
    // Closing explicitly lets a WriteError reach runImport, which then does not commit.
    writer_->close();
  }

  CsvReader& reader_;
  std::string inputName_;
  std::filesystem::path output_;
  zqx::DateTime referenceDate_;
  std::vector<std::string> names_;
  std::optional<zqx::ModelWriter> writer_;
  std::int64_t segmentCount_ = 0;  // 0 until the first step is complete
  // Between rows this also tells which segment comes next; it is 0 only before the first row.
  std::int64_t rowsInStep_ = 0;
  std::int64_t stepsWritten_ = 0;
  // The time of the step being collected; previousStepTime_ is that of the last step written and
  // means nothing while stepsWritten_ is 0.
  double stepTime_ = 0.0;
  double previousStepTime_ = 0.0;
  long lastLine_ = 0;
  std::vector<float> pendingRows_;  // the current step, row by row
  std::vector<float> stepValues_;   // the same values, variable-major
};

}  // namespace

// Runs the command: options are checked before the output is touched, and the input kind is
// settled before either importer starts.
int runImport(std::span<const std::string> arguments) {
  const CommandLine commandLine = parseCommandLine(arguments, ImportOptions);
  if (commandLine.helpWanted) {
    std::cout << ImportHelp;
    return 0;
  }
  if (commandLine.operands.size() != 1) throw UsageError("needs exactly one INPUT");
  const std::optional<std::string> output = commandLine.option("output");
  if (!output) throw UsageError("needs the output file: -o FILE");
  const std::optional<std::string> dateText = commandLine.option("reference-date");
  // An absent date stays distinct from a given one, because the defaults differ: a netCDF input
  // takes the date of its units, a table DefaultReferenceDate.
  const std::optional<zqx::DateTime> givenDate =
      dateText ? std::optional<zqx::DateTime>(parseReferenceDate(*dateText)) : std::nullopt;

  const std::string& input = commandLine.operands[0];
  PendingOutput pending(*output);
  pending.requireRegularFile("a ZQX file is written with seeks");
  pending.claimAsModelFile();
  // Standard input is excluded first, so it is never probed and is taken as CSV.
  if (input != "-" && isNetcdfFile(input)) {
    NetcdfImportOptions options;
    options.referenceDate = givenDate;
    options.variables = commandLine.option("variables");
    options.timeDimension = commandLine.option("time-dim");
    options.segmentDimension = commandLine.option("segment-dim");
    importNetcdf(input, options, pending);
    return 0;
  }
  // This can be checked only now, after the probe has shown that the input is a table.
  for (const char* netcdfOnly : {"variables", "time-dim", "segment-dim"}) {
    if (commandLine.option(netcdfOnly)) throw UsageError(std::string("--") + netcdfOnly + " goes with a netCDF input");
  }
  const std::string inputName = input == "-" ? "standard input" : input;
  CsvReader reader(zqx::platform::pathFromUtf8(input));
  try {
    // The importer is a temporary, so it and its writer are destroyed at the end of this
    // statement, before commit() below.
    TableImporter(reader, inputName, pending.temporaryPath(), givenDate.value_or(DefaultReferenceDate)).run();
  } catch (const zqx::WriteError& error) {
    // The message names the output the user asked for, as the writer itself was given the
    // temporary path.
    throw CommandError("cannot write " + *output + ": " + error.what());
  }
  pending.commit();
  return 0;
}

}  // namespace zqxtool
