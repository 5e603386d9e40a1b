// SPDX-License-Identifier: MIT
// The netCDF export: dimensions time (unlimited) and segment, their coordinate
// variables, and one float variable over (time, segment) per ZQX variable,
// written in slabs of whole chunks, one variable at a time, while the next
// variables' values are read on a second thread.
#include "netcdf-export.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <set>
#include <vector>

#include "allocation.h"
#include "common/civil-days.h"
#include "netcdf-file.h"
#include "netcdf-library.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/interruptions.h"
#include "platform/shared-files.h"
#include "platform/utf8-names.h"
#include "process-end.h"
#include "progress.h"

namespace zqxtool {

namespace {

// Values in one chunk: 256 KiB, square in (time, segment) where the counts allow,
// so reading a whole series and reading a whole step each touch few chunks.
constexpr std::uint64_t ChunkValues = 1 << 16;
// Values held at once: whole records, or one variable's slab.
constexpr std::uint64_t ValueBudget = 1 << 24;
// Values of a unit handed over between the threads (4 MiB): as many whole
// variables' slabs of a block as fit, so that a unit is written while it is
// still in the processor's cache.
constexpr std::uint64_t UnitValues = 1 << 20;

// Letters, digits and '_', beginning with a letter; made unique with the ZQX index.
std::string netcdfName(const std::string& zqxName, std::int32_t index, std::set<std::string>& used) {
  std::string name;
  for (char c : zqxName) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    name.push_back(plain ? c : '_');
  }
  if (name.empty()) name = "variable_" + std::to_string(index);
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) name = "v" + name;
  if (used.contains(name)) name += "_" + std::to_string(index);
  while (used.contains(name)) name += "_";
  used.insert(name);
  return name;
}

std::string twoDigits(std::int32_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string dateText(const zqx::DateTime& date) {
  char year[16];
  std::snprintf(year, sizeof year, "%04d", date.year);
  return std::string(year) + "-" + twoDigits(date.month) + "-" + twoDigits(date.day);
}

std::string nowUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

class NetcdfWriter {
  struct Column {
    std::int32_t zqxIndex;
    int netcdfId;
  };

 public:
  NetcdfWriter(const zqx::ModelFile& file, const Selection& selection, const NetcdfOptions& options,
               std::string outputName)
      : file_(file), selection_(selection), options_(options), outputName_(std::move(outputName)) {}

  void write(const std::filesystem::path& path, const std::string& inputName) {
    const int mode = NC_CLOBBER | (options_.classic ? NC_64BIT_OFFSET : NC_NETCDF4);
    checkNetcdf(nc_create(path.c_str(), mode, nc_.handle()), "cannot create " + outputName_);
    int oldFill = 0;
    // Every value is written, so the library need not write fill values first.
    check(nc_set_fill(nc_.id(), NC_NOFILL, &oldFill));
    define(inputName);
    check(nc_enddef(nc_.id()));
    if (!options_.classic && options_.deflateLevel == 0) dropChunkCaches();
    writeSegments();
    writeTimesAndValues();
    nc_.close(outputName_);
  }

 private:
  void check(int status) { checkNetcdf(status, "cannot write " + outputName_); }

  void text(int variable, const char* name, const std::string& value) {
    check(nc_put_att_text(nc_.id(), variable, name, value.size(), value.data()));
  }

  void define(const std::string& inputName) {
    const int id = nc_.id();
    const auto segments = static_cast<std::size_t>(selection_.segmentCount());
    check(nc_def_dim(id, "time", NC_UNLIMITED, &timeDim_));
    // A length of 0 defines an unlimited dimension: netCDF has no empty fixed
    // one. netCDF-4 allows a second unlimited dimension; netCDF-3 does not.
    if (segments == 0 && options_.classic) {
      throw CommandError("no segments to write: the classic format cannot hold an empty segment dimension");
    }
    check(nc_def_dim(id, "segment", segments, &segmentDim_));

    const zqx::DateTime& reference = file_.referenceDate();
    if (!isCalendarDate(reference.year, reference.month, reference.day)) {
      throw CommandError("the reference date of " + inputName + " (" + std::to_string(reference.year) + "-" +
                         std::to_string(reference.month) + "-" + std::to_string(reference.day) +
                         ") is not a calendar date, so the times cannot be given CF units");
    }
    text(NC_GLOBAL, "Conventions", "CF-1.8");
    const std::string inputFile = zqx::platform::utf8Name(zqx::platform::pathFromUtf8(inputName).filename());
    text(NC_GLOBAL, "title", "ZQX model output " + inputFile);
    text(NC_GLOBAL, "history", nowUtc() + " " + options_.commandText);
    text(NC_GLOBAL, "source", "ZQX file " + inputName + ": " + std::to_string(file_.segmentCount()) + " segments, " +
                                  std::to_string(file_.variableCount()) + " variables, " +
                                  std::to_string(file_.stepCount()) + " steps");
    // Model times count from 00:00 of the reference date; its clock time is kept apart.
    text(NC_GLOBAL, "zqx_reference_time",
         twoDigits(reference.hour) + ":" + twoDigits(reference.minute) + ":" + twoDigits(reference.second));
    if (selection_.allSteps(file_)) {
      const double start = file_.startTime(), end = file_.endTime();
      check(nc_put_att_double(id, NC_GLOBAL, "zqx_start_time", NC_DOUBLE, 1, &start));
      check(nc_put_att_double(id, NC_GLOBAL, "zqx_end_time", NC_DOUBLE, 1, &end));
    }

    check(nc_def_var(id, "time", NC_DOUBLE, 1, &timeDim_, &timeVar_));
    text(timeVar_, "standard_name", "time");
    text(timeVar_, "long_name", "time");
    text(timeVar_, "units", "days since " + dateText(reference) + " 00:00:00");
    // Model dates are proleptic Gregorian all the way back: "standard" would
    // make readers take the dates before 1582-10-15 as Julian ones.
    text(timeVar_, "calendar", "proleptic_gregorian");
    text(timeVar_, "axis", "T");
    check(nc_def_var(id, "segment", NC_INT, 1, &segmentDim_, &segmentVar_));
    text(segmentVar_, "long_name", "segment number");
    if (!options_.classic) {
      const std::size_t timeChunk = 1 << 14;
      check(nc_def_var_chunking(id, timeVar_, NC_CHUNKED, &timeChunk));
    }

    chooseChunks(segments);
    std::set<std::string> used{"time", "segment"};
    const int dims[2] = {timeDim_, segmentDim_};
    for (const NumberRange& range : selection_.variables) {
      for (std::int64_t v = range.first; v <= range.last; ++v) {
        const auto index = static_cast<std::int32_t>(v);
        const std::string zqxName = trimmedVariableName(file_, index);
        std::string description = file_.variableDescription(index).str();
        description.erase(description.find_last_not_of(' ') + 1);
        int variable = 0;
        check(nc_def_var(id, netcdfName(zqxName, index, used).c_str(), NC_FLOAT, 2, dims, &variable));
        text(variable, "long_name", description.empty() ? zqxName : description);
        text(variable, "zqx_name", zqxName);
        check(nc_put_att_int(id, variable, "zqx_index", NC_INT, 1, &index));
        if (!options_.classic) {
          const std::size_t chunks[2] = {chunkSteps_, chunkSegments_};
          check(nc_def_var_chunking(id, variable, NC_CHUNKED, chunks));
          if (options_.deflateLevel > 0) check(nc_def_var_deflate(id, variable, 1, 1, options_.deflateLevel));
        }
        variables_.push_back({index, variable});
      }
    }
  }

  // Uncompressed chunks are written whole, once, and never read back, so the
  // library's chunk cache would only add a zeroed buffer and a copy per chunk:
  // without it, each chunk goes to the file straight from the slab. (Compressed
  // chunks pass through a buffer either way; the cache is kept for them.) The
  // cache is set on the open dataset: a size of 0 set before the dataset exists
  // is taken as "the default" when it is created.
  void dropChunkCaches() {
    for (const Column& column : variables_) check(nc_set_var_chunk_cache(nc_.id(), column.netcdfId, 0, 0, 0.75f));
  }

  // Near-square chunks of about ChunkValues values, evened out so that the
  // last chunk along each dimension is not mostly empty.
  void chooseChunks(std::size_t segments) {
    const auto evenly = [](std::uint64_t total, std::uint64_t most) {
      const std::uint64_t pieces = (total + most - 1) / most;
      return (total + pieces - 1) / pieces;
    };
    const std::uint64_t steps = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(selection_.stepCount()));
    const auto side = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(ChunkValues)));
    const std::uint64_t segmentSide = evenly(std::max<std::uint64_t>(1, segments), side);
    chunkSegments_ = static_cast<std::size_t>(segmentSide);
    chunkSteps_ = static_cast<std::size_t>(evenly(steps, std::max<std::uint64_t>(1, ChunkValues / segmentSide)));
  }

  void writeSegments() {
    std::vector<int> numbers;
    std::size_t at = 0;
    for (const NumberRange& range : selection_.segments) {
      for (std::int64_t first = range.first; first <= range.last;) {
        const std::int64_t count = std::min<std::int64_t>(1 << 20, range.last - first + 1);
        numbers.resize(static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i) numbers[static_cast<std::size_t>(i)] = static_cast<int>(first + i);
        const std::size_t start = at, size = numbers.size();
        check(nc_put_vara_int(nc_.id(), segmentVar_, &start, &size, numbers.data()));
        at += size;
        first += count;
      }
    }
  }

  // Steps in blocks of one chunk's height. Where a block of whole records fits
  // the budget and the selection is a good part of them, the records are read
  // whole; otherwise each variable's slab is read in segment ranges.
  //
  // The values go out in units of a few variables' slabs of one block. A
  // second thread reads and arranges the next unit while this one hands the
  // current unit to the library, so reading the model and writing the file
  // overlap; only this thread calls the library.
  void writeTimesAndValues() {
    const std::int64_t steps = selection_.stepCount();
    if (steps == 0) return;
    const std::uint64_t record = file_.layout().valuesPerRecord;
    const std::uint64_t segments = static_cast<std::uint64_t>(selection_.segmentCount());
    const std::uint64_t selected = segments * variables_.size();
    std::uint64_t blockSteps = chunkSteps_;
    wholeRecords_ = record > 0 && blockSteps * record <= ValueBudget && selected * 4 >= record;
    if (!wholeRecords_) {
      // One variable's slab of whole chunks must fit: fewer steps per block if not.
      blockSteps = std::clamp<std::uint64_t>(ValueBudget / std::max<std::uint64_t>(1, segments), 1, blockSteps);
    }
    for (std::vector<double>& times : unitTimes_) allocateFor(times, blockSteps, "the step times of one block");
    if (wholeRecords_) {
      allocateFor(records_, blockSteps * record, "one block of step records");
      file_.adviseSequentialReading();
    }
    // netCDF-4: one chunk's width, so that the library writes each chunk
    // straight from the unit. The classic format has no chunks: as many
    // segments as the budget allows, so that each write covers long runs.
    slabSegments_ = options_.classic
                        ? static_cast<std::size_t>(std::clamp<std::uint64_t>(ValueBudget / blockSteps, 1, std::max<std::uint64_t>(segments, 1)))
                        : chunkSegments_;
    planSlabs();
    const std::uint64_t variableValues = std::max<std::uint64_t>(1, blockSteps * segments);
    const std::uint64_t variableCount = std::max<std::uint64_t>(1, variables_.size());
    unitVariables_ = static_cast<std::size_t>(std::clamp<std::uint64_t>(UnitValues / variableValues, 1, variableCount));
    for (std::vector<float>& unit : units_) allocateFor(unit, unitVariables_ * variableValues, "one unit of values");

    const auto blockCount = static_cast<std::size_t>((static_cast<std::uint64_t>(steps) + blockSteps - 1) / blockSteps);
    // A file without variables still gets its times: one empty unit per block.
    const std::size_t unitsPerBlock = std::max<std::size_t>(1, (variables_.size() + unitVariables_ - 1) / unitVariables_);
    const std::size_t unitCount = blockCount * unitsPerBlock;
    const auto unitAt = [&](std::size_t u) {
      Unit unit{};
      unit.done = static_cast<std::int64_t>(u / unitsPerBlock) * static_cast<std::int64_t>(blockSteps);
      unit.firstStep = static_cast<std::int32_t>(selection_.steps.first + unit.done);
      unit.count = static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(blockSteps), steps - unit.done));
      unit.firstColumn = (u % unitsPerBlock) * unitVariables_;
      unit.columns = std::min(unitVariables_, variables_.size() - unit.firstColumn);
      return unit;
    };
    // The unit being read. Should a write fail, leaving here waits (in the
    // future's destructor) for the reading thread to finish that unit.
    std::future<void> next = std::async(std::launch::async, [this, unit = unitAt(0)] { readUnit(unit, 0); });
    // The line counts the steps of the block being written.
    Progress progress("zqx export", static_cast<std::uint64_t>(steps));
    for (std::size_t u = 0; u < unitCount; ++u) {
      next.get();
      if (u + 1 < unitCount) {
        next = std::async(std::launch::async, [this, unit = unitAt(u + 1), slot = (u + 1) % 2] { readUnit(unit, slot); });
      }
      const Unit unit = unitAt(u);
      if (unit.firstColumn == 0) {
        const std::size_t start = static_cast<std::size_t>(unit.done), size = static_cast<std::size_t>(unit.count);
        check(nc_put_vara_double(nc_.id(), timeVar_, &start, &size, unitTimes_[u % 2].data()));
      }
      writeUnit(unit, units_[u % 2]);
      progress.show(static_cast<std::uint64_t>(unit.done + unit.count));
    }
    progress.finish();
  }

  struct Piece {
    std::int32_t first;  // file segment number
    std::size_t count;
  };

  // One write of one variable: `width` segments from netCDF segment `start`,
  // gathered from pieces_[firstPiece, endPiece).
  struct Slab {
    std::size_t start, width;
    std::size_t firstPiece, endPiece;
  };

  // Variables [firstColumn, firstColumn + columns) of variables_ over `count` steps from firstStep.
  struct Unit {
    std::int64_t done;  // steps written before
    std::int32_t firstStep, count;
    std::size_t firstColumn, columns;
  };

  // The selected segments cut into slabs of at most slabSegments_, in netCDF order.
  void planSlabs() {
    slabs_.clear();
    pieces_.clear();
    std::size_t written = 0, width = 0, firstPiece = 0;
    const auto close = [&] {
      slabs_.push_back({written, width, firstPiece, pieces_.size()});
      written += width;
      width = 0;
      firstPiece = pieces_.size();
    };
    for (const NumberRange& range : selection_.segments) {
      for (std::int64_t first = range.first; first <= range.last;) {
        const auto piece = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(slabSegments_ - width), range.last - first + 1));
        pieces_.push_back({static_cast<std::int32_t>(first), piece});
        width += piece;
        first += static_cast<std::int64_t>(piece);
        if (width == slabSegments_) close();
      }
    }
    if (width > 0) close();
  }

  // Runs on the reading thread: each variable's slabs of the unit one after
  // the other, each slab step-major, in units_[slot]. The first unit of a
  // block checks the file, reads the block's times into unitTimes_[slot] and,
  // where records are read whole, the block's records.
  void readUnit(const Unit& unit, std::size_t slot) {
    const auto rows = static_cast<std::size_t>(unit.count);
    std::vector<float>& values = units_[slot];
    if (unit.firstColumn == 0) {
      // A file cut or replaced while it is read ends the export with an error, not with wrong values.
      file_.verifyUnchanged();
      file_.readStepTimes(unit.firstStep, unit.count, std::span<double>(unitTimes_[slot]).first(rows));
      if (wholeRecords_) {
        const std::uint64_t record = file_.layout().valuesPerRecord;
        for (std::size_t i = 0; i < rows; ++i) {
          file_.readStepValues(unit.firstStep + static_cast<std::int32_t>(i), std::span<float>(records_).subspan(i * record, record));
        }
      }
    }
    const std::size_t segments = static_cast<std::size_t>(selection_.segmentCount());
    for (std::size_t c = 0; c < unit.columns; ++c) {
      float* variableValues = values.data() + c * rows * segments;
      const std::int32_t variable = variables_[unit.firstColumn + c].zqxIndex;
      for (const Slab& slab : slabs_) {
        float* out = variableValues + rows * slab.start;
        if (!wholeRecords_) {  // the slab's segments of one variable, step-major: the library's block layout
          readSlab(variable, slab, unit.firstStep, rows, out);
          continue;
        }
        std::size_t column0 = 0;
        for (std::size_t p = slab.firstPiece; p < slab.endPiece; ++p) {
          copyPiece(variable, pieces_[p], rows, out, column0, slab.width);
          column0 += pieces_[p].count;
        }
      }
    }
  }

  // Hands every slab of the unit to the library.
  void writeUnit(const Unit& unit, const std::vector<float>& values) {
    const auto rows = static_cast<std::size_t>(unit.count);
    const std::size_t segments = static_cast<std::size_t>(selection_.segmentCount());
    for (std::size_t c = 0; c < unit.columns; ++c) {
      const float* variableValues = values.data() + c * rows * segments;
      for (const Slab& slab : slabs_) {
        const std::size_t start[2] = {static_cast<std::size_t>(unit.done), slab.start};
        const std::size_t size[2] = {rows, slab.width};
        check(nc_put_vara_float(nc_.id(), variables_[unit.firstColumn + c].netcdfId, start, size,
                                variableValues + rows * slab.start));
      }
    }
  }

  // One variable at a slab's segments over `rows` steps, read through one
  // plan of the library into the slab's place.
  void readSlab(std::int32_t variable, const Slab& slab, std::int32_t firstStep, std::size_t rows, float* out) {
    slabNumbers_.clear();
    for (std::size_t p = slab.firstPiece; p < slab.endPiece; ++p)
      for (std::size_t k = 0; k < pieces_[p].count; ++k)
        slabNumbers_.push_back(pieces_[p].first + static_cast<std::int32_t>(k));
    const zqx::SelectionPlan plan = file_.planSelection(std::span<const std::int32_t>(&variable, 1), slabNumbers_);
    file_.readSelection(plan, firstStep, static_cast<std::int32_t>(rows), std::span<float>(out, rows * slab.width), {},
                        &readBuffer_);
  }

  // Copies one piece of segments of the block's whole records, every step,
  // into the columns from `column0` of a slab `width` wide at `out`.
  void copyPiece(std::int32_t variable, const Piece& piece, std::size_t rows, float* out, std::size_t column0,
                 std::size_t width) {
    const std::uint64_t record = file_.layout().valuesPerRecord;
    const std::size_t offset = static_cast<std::size_t>(variable - 1) * static_cast<std::size_t>(file_.segmentCount()) +
                               static_cast<std::size_t>(piece.first - 1);
    for (std::size_t i = 0; i < rows; ++i) {
      const float* from = records_.data() + i * record + offset;
      std::copy(from, from + piece.count, out + i * width + column0);
    }
  }

  const zqx::ModelFile& file_;
  const Selection& selection_;
  const NetcdfOptions& options_;
  std::string outputName_;
  NetcdfFile nc_;
  int timeDim_ = 0, segmentDim_ = 0, timeVar_ = 0, segmentVar_ = 0;
  std::size_t chunkSteps_ = 1, chunkSegments_ = 1;
  std::size_t slabSegments_ = 1;  // segments written per call
  std::vector<Column> variables_;
  bool wholeRecords_ = false;
  std::vector<Slab> slabs_;
  std::vector<std::int32_t> slabNumbers_;  // the segments of the slab being read
  zqx::SelectionBuffer readBuffer_;
  std::vector<Piece> pieces_;
  std::size_t unitVariables_ = 1;  // variables per unit
  std::vector<float> records_;  // the reading thread's, as are slabNumbers_ and readBuffer_
  // One unit (and its block's times) being read while the other is written.
  std::array<std::vector<float>, 2> units_;
  std::array<std::vector<double>, 2> unitTimes_;
};

// A netCDF file is written with seeks, so a stream gets it from a temporary
// file once it is complete.
void copyToStream(const std::filesystem::path& from, std::FILE* to, const std::string& outputName) {
  std::FILE* in = zqx::platform::openStream(from, "rb");
  if (in == nullptr) {
    throw CommandError("cannot read back " + zqx::platform::utf8Name(from) + ": " + zqx::platform::errorText(errno));
  }
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
    if (got == 0) break;
    if (std::fwrite(buffer.data(), 1, got, to) != got) {
      const int error = errno;
      std::fclose(in);
      throw CommandError("cannot write " + outputName + ": " + std::strerror(error));
    }
  }
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) throw CommandError("cannot read back " + zqx::platform::utf8Name(from));
}

// The file a stream's netCDF file is built in, in $TMPDIR: held by this
// process's lock and removed when it ends, also by a signal; files of killed
// exports are removed by the next export to a stream.
class TemporaryFile {
 public:
  TemporaryFile() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      // Compared as UTF-8: another program's file there may have any name.
      if (zqx::platform::utf8Name(entry.path().filename()).starts_with(Prefix)) {
        zqx::platform::removeIfAbandoned(entry.path());
      }
    }
    // A unique name first, then the file held: a sweep that removes it in
    // between (it is not held yet) only makes the open create it again.
    int createError = 0;
    path_ = zqx::platform::createTemporaryFile(Prefix, createError);
    if (path_.empty()) throw CommandError("cannot create a temporary file: " + zqx::platform::errorText(createError));
    slot_ = zqx::platform::rememberTemporary(path_);
    fd_ = zqx::platform::createHeldFile(path_);
    if (fd_ < 0) {
      const int openError = errno;
      release();
      throw CommandError("cannot lock a temporary file: " + zqx::platform::errorText(openError));
    }
  }
  ~TemporaryFile() { release(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  void release() noexcept {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    if (fd_ >= 0) (void)zqx::platform::closeFile(fd_);
    fd_ = -1;
    zqx::platform::forgetTemporary(slot_);
    slot_ = -1;
  }

  static constexpr const char* Prefix = "zqx-export-";
  std::filesystem::path path_;
  int fd_ = -1;
  int slot_ = -1;
};

// A failed write may leave the netCDF library unable to close its HDF5 file;
// HDF5's own exit handler would then crash on it, so the process ends
// without it (the temporary files are removed before).
void writeOrSkipExitHandlers(const zqx::ModelFile& file, const std::string& inputName, const Selection& selection,
                             const NetcdfOptions& options, const std::string& outputName,
                             const std::filesystem::path& path) {
  try {
    NetcdfWriter(file, selection, options, outputName).write(path, inputName);
  } catch (...) {
    skipExitHandlers();
    throw;
  }
}

}  // namespace

void writeNetcdf(const zqx::ModelFile& file, const std::string& inputName, const Selection& selection,
                 const NetcdfOptions& options, PendingOutput& output) {
  requireNetcdfLibrary();  // before anything is written
  const std::string outputName = output.displayName();
  if (!output.isStream()) {
    output.holdTemporary();
    writeOrSkipExitHandlers(file, inputName, selection, options, outputName, output.temporaryPath());
    output.commit();
    return;
  }
  const TemporaryFile built;
  writeOrSkipExitHandlers(file, inputName, selection, options, outputName, built.path());
  std::FILE* out = output.open();
  try {
    copyToStream(built.path(), out, outputName);
  } catch (...) {
    if (out != stdout) std::fclose(out);
    throw;
  }
  output.commit(out);
}

}  // namespace zqxtool
