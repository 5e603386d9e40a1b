// SPDX-License-Identifier: MIT
// zqx export: a ZQX file, or a subset of it, as the CSV table that zqx import
// reads, or as a netCDF file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "allocation.h"
#include "command-line.h"
#include "commands.h"
#include "common/csv-reader.h"
#include "common/number-text.h"
#include "common/spreadsheet-cell.h"
#include "netcdf-export.h"
#include "pending-output.h"
#include "platform/utf8-names.h"
#include "progress.h"
#include "selection.h"
#include "zqxread/model-file.h"

namespace zqxtool {

namespace {

// A build without netCDF leaves its options out of the help (they are still
// taken, and say that netCDF was not built in).
#ifdef ZQX_NETCDF_ABSENT
const std::string ExportHelp = std::string(
    "Usage: zqx export FILE [-o OUT] [subset options]\n"
#else
const std::string ExportHelp = std::string(
    "Usage: zqx export FILE [-o OUT] [subset options] [--netcdf [--classic] [--deflate N]]\n"
#endif
    "\n"
    "Writes the values of a ZQX file as a CSV table, to OUT or to standard output:\n"
    "a header 'time,segment,NAME1,NAME2,...' (names without their trailing blanks)\n"
    "and one row per step and segment, steps in file order, segments in order.\n"
    "Times (days since the reference date) and values are written in the shortest\n"
    "form that reads back to the same number, so 'zqx import' rebuilds the same\n"
    "values; NaN values are written 'nan' or '-nan', infinities 'inf' or '-inf'.\n"
    "The reference date is not part of the table: see 'zqx info'.\n"
    "\n"
#ifndef ZQX_NETCDF_ABSENT
    "With --netcdf, writes a netCDF file under the CF-1.8 conventions instead: a\n"
    "'time' coordinate in days since the reference date, a 'segment' coordinate\n"
    "with the segment numbers, and one float variable over (time, segment) per\n"
    "ZQX variable. -o is then required.\n"
    "\n"
#endif
    "Options:\n"
    "  -o, --output OUT       the file to write (written whole, or not at all);\n"
    "                         '-' or none: standard output\n") +
    SelectionHelp
#ifndef ZQX_NETCDF_ABSENT
    + "      --netcdf           write netCDF-4 (HDF5) instead of CSV\n"
      "      --classic          with --netcdf: the 64-bit-offset netCDF-3 format, for old tools\n"
      "      --deflate N        with --netcdf: compress at level 1 to 9, in chunks that suit\n"
      "                         reading whole series and whole steps\n"
#endif
    ;

constexpr KnownOption ExportOptions[] = {{"output", 'o'},    {"netcdf", 0, true}, {"classic", 0, true},
                                         {"deflate", 0},     {"variables", 0},    {"segments", 0},
                                         {"steps", 0},       {"time", 0}};
constexpr std::size_t FlushBytes = 1 << 20;
// Values read at once when a step is not read whole: bounds the memory whatever the counts.
constexpr std::uint64_t ValueBudget = 1 << 22;

void writeOut(std::FILE* out, const std::string& text, const std::string& outputName) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
    throw CommandError("cannot write " + outputName + ": " + std::strerror(errno));
  }
}

// Streams the rows of the selection; at most ValueBudget values (or one whole
// step, when that is smaller) are held at once.
class TableWriter {
 public:
  TableWriter(const zqx::ModelFile& file, const Selection& selection, std::FILE* out, std::string outputName)
      : file_(file), selection_(selection), out_(out), outputName_(std::move(outputName)) {}

  void write() {
    text_ = "time,segment";
    for (const NumberRange& range : selection_.variables) {
      for (std::int64_t v = range.first; v <= range.last; ++v) {
        text_.push_back(',');
        // A name is a text cell: one a spreadsheet would run as a formula gets its quote.
        appendCsvField(text_, neutralisedCell(trimmedVariableName(file_, static_cast<std::int32_t>(v))));
        flushIfFull();
      }
    }
    text_.push_back('\n');
    if (selection_.stepCount() == 0) return finish();

    // The selected segments in blocks of at most ValueBudget values a step,
    // each block's reads planned once by the library and run for every step.
    const std::uint64_t variables = static_cast<std::uint64_t>(selection_.variableCount());
    const std::uint64_t blockSegments = std::max<std::uint64_t>(1, ValueBudget / std::max<std::uint64_t>(1, variables));
    std::vector<std::int32_t> variableNumbers;
    for (const NumberRange& range : selection_.variables)
      for (std::int64_t v = range.first; v <= range.last; ++v) variableNumbers.push_back(static_cast<std::int32_t>(v));
    std::vector<std::int32_t> segments;
    auto closeBlock = [&] {
      zqx::SelectionPlan plan = file_.planSelection(variableNumbers, segments, {.withStepTimes = blocks_.empty()});
      blocks_.push_back({std::move(segments), std::move(plan)});
      segments = {};
    };
    for (const NumberRange& range : selection_.segments) {
      for (std::int64_t s = range.first; s <= range.last; ++s) {
        segments.push_back(static_cast<std::int32_t>(s));
        if (segments.size() == blockSegments) closeBlock();
      }
    }
    if (!segments.empty()) closeBlock();
    if (blocks_.empty()) blocks_.push_back({{}, file_.planSelection({}, {}, {.withStepTimes = true})});
    std::uint64_t largest = 0;
    for (const Block& block : blocks_) largest = std::max<std::uint64_t>(largest, block.plan.valuesPerStep());
    allocateFor(values_, largest, "one step's values");
    if (file_.layout().valuesPerRecord <= ValueBudget) file_.adviseSequentialReading();
    Progress progress("zqx export", static_cast<std::uint64_t>(selection_.stepCount()));
    for (std::int64_t t = selection_.steps.first; t <= selection_.steps.last; ++t) {
      const auto step = static_cast<std::int32_t>(t);
      for (std::size_t k = 0; k < blocks_.size(); ++k) {
        const Block& block = blocks_[k];
        double time = 0.0;
        file_.readSelection(block.plan, step, 1, std::span<float>(values_).first(block.plan.valuesPerStep()),
                            k == 0 ? std::span<double>(&time, 1) : std::span<double>(), &buffer_);
        if (k == 0) {
          // A file cut, replaced or rewritten while it is read ends the export
          // with an error, not with wrong values.
          file_.verifyUnchanged();
          timeText_.clear();
          appendNumber(timeText_, time);
        }
        writeRows(block.segments);
      }
      progress.show(static_cast<std::uint64_t>(t - selection_.steps.first + 1));
    }
    progress.finish();
    file_.verifyUnchanged();
    finish();
  }

 private:
  // Selected segments, in order, and the plan of their reads.
  struct Block {
    std::vector<std::int32_t> segments;
    zqx::SelectionPlan plan;
  };

  // The rows of a block's segments: values_ holds the block's values, variable after variable.
  void writeRows(const std::vector<std::int32_t>& segments) {
    const std::size_t count = segments.size();
    for (std::size_t i = 0; i < count; ++i) {
      text_ += timeText_;
      text_.push_back(',');
      text_ += std::to_string(segments[i]);
      for (std::size_t column = 0; column < static_cast<std::size_t>(selection_.variableCount()); ++column) {
        text_.push_back(',');
        appendNumber(text_, values_[column * count + i]);
        flushIfFull();
      }
      text_.push_back('\n');
      flushIfFull();
    }
  }

  void flushIfFull() {
    if (text_.size() < FlushBytes) return;
    writeOut(out_, text_, outputName_);
    text_.clear();
  }

  void finish() {
    writeOut(out_, text_, outputName_);
    text_.clear();
  }

  const zqx::ModelFile& file_;
  const Selection& selection_;
  std::FILE* out_;
  std::string outputName_;
  std::string text_;
  std::string timeText_;
  std::vector<float> values_;
  std::vector<Block> blocks_;
  zqx::SelectionBuffer buffer_;
};

NetcdfOptions netcdfOptions(const CommandLine& commandLine, const std::vector<std::string>& arguments) {
  NetcdfOptions options;
  options.classic = commandLine.flag("classic");
  if (const std::optional<std::string> level = commandLine.option("deflate")) {
    options.deflateLevel = parseCountOption("deflate", *level);
    if (options.deflateLevel < 1 || options.deflateLevel > 9) throw UsageError("--deflate takes a level from 1 to 9");
    if (options.classic) throw UsageError("--classic files cannot be compressed: give --deflate or --classic");
  }
  options.commandText = "zqx export";
  for (const std::string& argument : arguments) options.commandText += " " + argument;
  return options;
}

}  // namespace

int runExport(std::span<const std::string> arguments) {
  const CommandLine commandLine = parseCommandLine(arguments, ExportOptions);
  if (commandLine.helpWanted) {
    std::cout << ExportHelp;
    return 0;
  }
  if (commandLine.operands.size() != 1) throw UsageError("needs exactly one FILE");
  const bool netcdf = commandLine.flag("netcdf");
  if (!netcdf && (commandLine.flag("classic") || commandLine.option("deflate"))) {
    throw UsageError("--classic and --deflate go with --netcdf");
  }
  std::optional<NetcdfOptions> netcdfSettings;
  if (netcdf) netcdfSettings = netcdfOptions(commandLine, {arguments.begin(), arguments.end()});
  const std::optional<std::string> output = commandLine.option("output");
  if (netcdf && !output) throw UsageError("--netcdf needs the output file: -o FILE.nc");
  PendingOutput pending(output.value_or("-"));

  const zqx::ModelFile file = [&] {
    try {
      return zqx::ModelFile(zqx::platform::pathFromUtf8(commandLine.operands[0]));
    } catch (const zqx::OpenError& error) {
      throw CommandError(error.what());
    }
  }();
  const Selection selection = selectFrom(file, commandLine);

  if (netcdf) {
    writeNetcdf(file, commandLine.operands[0], selection, *netcdfSettings, pending);
    return 0;
  }
  const std::string outputName = pending.displayName();
  pending.writeWith([&](std::FILE* out) { TableWriter(file, selection, out, outputName).write(); });
  return 0;
}

}  // namespace zqxtool
