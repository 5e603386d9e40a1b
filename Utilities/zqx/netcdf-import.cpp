// SPDX-License-Identifier: MIT
// The netCDF import: dimensions and variables found, what cannot be held in a
// ZQX file skipped with a message, the time variable checked and its times
// converted from their units and calendar, the segment numbers kept where the
// file gives them, then the values copied in bounded blocks of steps.
#include "netcdf-import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "allocation.h"
#include "classic-header-check.h"
#include "common/civil-days.h"
#include "netcdf-file.h"
#include "netcdf-library.h"
#include "progress.h"
#include "selection.h"
#include "time-units.h"
#include "zqxread/model-writer.h"

namespace zqxtool {

namespace {

// Values of the ZQX steps held at once (16 MiB): a block of steps, or one step when that is larger.
constexpr std::uint64_t ValueBudget = std::uint64_t{1} << 22;
// Values read from the file in one call (8 MiB as doubles): a piece of one variable's block.
constexpr std::uint64_t ReadBudget = std::uint64_t{1} << 20;
// Chunks one read may touch: the netCDF-4 library keeps a record per chunk
// of a read, so a read across a million one-step chunks costs gigabytes.
constexpr std::uint64_t ChunksPerRead = 256;
// The chunk caches of all the variables read, together.
constexpr std::size_t CacheBytes = std::size_t{16} << 20;
// Steps of a block: the times of one block are held as doubles.
constexpr std::uint64_t MaxBlockSteps = std::uint64_t{1} << 16;
// Kept segment numbers fill the missing ones with NaN columns: a step may hold at most this many values (1 GiB).
constexpr std::uint64_t MaxValuesPerStep = std::uint64_t{1} << 28;

struct SourceVariable {
  int id = 0;
  std::string netcdfName;
  std::string zqxName;
  std::string description;
  nc_type type = NC_FLOAT;
  // _FillValue and every value missing_value lists (CF allows a list): each reads as NaN.
  std::vector<double> missing;
  std::vector<float> missingFloats;  // the same, as the floats a float variable compares with
  double scale = 1.0, offset = 0.0;
  bool packed = false;
  double unsignedWrap = 0.0;  // 2^bits for a signed type marked _Unsigned, else 0
  std::size_t chunkSteps = 0, chunkSegments = 0;  // 0: not chunked
};

std::string typeName(nc_type type) {
  switch (type) {
    case NC_BYTE: return "byte";
    case NC_CHAR: return "char";
    case NC_SHORT: return "short";
    case NC_INT: return "int";
    case NC_FLOAT: return "float";
    case NC_DOUBLE: return "double";
    case NC_UBYTE: return "ubyte";
    case NC_USHORT: return "ushort";
    case NC_UINT: return "uint";
    case NC_INT64: return "int64";
    case NC_UINT64: return "uint64";
    case NC_STRING: return "string";
    default: return "type " + std::to_string(type);
  }
}

// NC_CHAR is left out on purpose: netCDF treats it as text and refuses to convert it to numbers.
bool isIntegerType(nc_type type) {
  return type == NC_BYTE || type == NC_SHORT || type == NC_INT || type == NC_UBYTE || type == NC_USHORT ||
         type == NC_UINT || type == NC_INT64 || type == NC_UINT64;
}

bool isNumberType(nc_type type) { return isIntegerType(type) || type == NC_FLOAT || type == NC_DOUBLE; }

// The value an unwritten element holds when the variable names no _FillValue.
double defaultFill(nc_type type) {
  // The values are compared as doubles later. A 64-bit fill is rounded by the cast in the same way
  // as the stored elements are when the library returns them as doubles, so an unwritten element
  // still matches.
  switch (type) {
    case NC_BYTE: return NC_FILL_BYTE;
    case NC_SHORT: return NC_FILL_SHORT;
    case NC_INT: return NC_FILL_INT;
    case NC_FLOAT: return static_cast<double>(NC_FILL_FLOAT);
    case NC_UBYTE: return NC_FILL_UBYTE;
    case NC_USHORT: return NC_FILL_USHORT;
    case NC_UINT: return NC_FILL_UINT;
    case NC_INT64: return static_cast<double>(NC_FILL_INT64);
    case NC_UINT64: return static_cast<double>(NC_FILL_UINT64);
    default: return NC_FILL_DOUBLE;
  }
}

std::string numberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string rangeText(std::int64_t first, std::int64_t last) {
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

class NetcdfImporter {
 public:
  // The options are kept by reference and must outlive the importer.
  NetcdfImporter(std::string input, const NetcdfImportOptions& options) : input_(std::move(input)), options_(options) {}

  void run(const std::filesystem::path& output) {
    // A fault found in the header ends the import before the library opens the file.
    if (const auto fault = classicHeaderFaultOfFile(input_)) fail(*fault);
    checkNetcdf(nc_open(input_.c_str(), NC_NOWRITE, nc_.handle()), "cannot read " + input_);
    // The order matters: the variables are chosen by the time dimension, the segment numbering
    // needs the variable count for its size limit, and the caches are divided among the chosen
    // variables and the time variable. write() then uses the results of all of them.
    findTimeDimension();
    chooseVariables();
    readTimeVariable();
    numberSegments();
    limitChunkCaches();
    write(output);
  }

 private:
  void check(int status) { checkNetcdf(status, "cannot read " + input_); }
  [[noreturn]] void fail(const std::string& what) const { throw CommandError(input_ + ": " + what); }
  void say(const std::string& what) const { std::cerr << "zqx import: " << what << "\n"; }

  std::string dimensionName(int dimension) {
    char name[NC_MAX_NAME + 1] = {};
    check(nc_inq_dimname(nc_.id(), dimension, name));
    return name;
  }

  // The dimension names as they appear in messages, for example "(time, layer, segment)"; a scalar
  // gives "()".
  std::string shapeOf(int variable) {
    int count = 0;
    check(nc_inq_varndims(nc_.id(), variable, &count));
    std::vector<int> dims(static_cast<std::size_t>(count));
    check(nc_inq_vardimid(nc_.id(), variable, dims.data()));
    std::string shape = "(";
    for (std::size_t d = 0; d < dims.size(); ++d) shape += (d ? ", " : "") + dimensionName(dims[d]);
    return shape + ")";
  }

  // A text attribute, as characters or as one netCDF-4 string; nothing when
  // it is absent. One that is there but holds numbers (or several strings)
  // is named in a message and left out.
  std::optional<std::string> textAttribute(int variable, const char* name) {
    nc_type type = NC_NAT;
    std::size_t length = 0;
    if (nc_inq_att(nc_.id(), variable, name, &type, &length) != NC_NOERR) return std::nullopt;
    if (type == NC_STRING && length == 1) {
      char* text = nullptr;
      check(nc_get_att_string(nc_.id(), variable, name, &text));
      std::string value = text == nullptr ? std::string() : std::string(text);
      nc_free_string(1, &text);
      return value;
    }
    if (type != NC_CHAR) {
      say(std::string("the attribute ") + name + " of " + (variable == NC_GLOBAL ? std::string("the file") : "'" + variableName(variable) + "'") +
          " is " + typeName(type) + (length > 1 ? " x " + std::to_string(length) : "") + ", not text: it is left out");
      return std::nullopt;
    }
    std::string value(length, '\0');
    check(nc_get_att_text(nc_.id(), variable, name, value.data()));
    while (!value.empty() && value.back() == '\0') value.pop_back();
    return value;
  }

  std::string variableName(int variable) {
    char name[NC_MAX_NAME + 1] = {};
    check(nc_inq_varname(nc_.id(), variable, name));
    return name;
  }

  // Gives a value for a single number of any numeric type, converted to double by the library.
  // Text and lists of two or more numbers count as absent.
  std::optional<double> numberAttribute(int variable, const char* name) {
    nc_type type = NC_NAT;
    std::size_t length = 0;
    if (nc_inq_att(nc_.id(), variable, name, &type, &length) != NC_NOERR || length != 1 || type == NC_CHAR ||
        type == NC_STRING) {
      return std::nullopt;
    }
    double value = 0;
    check(nc_get_att_double(nc_.id(), variable, name, &value));
    return value;
  }

  // Every value of a numeric attribute; nothing when it is absent or text.
  std::vector<double> numberAttributes(int variable, const char* name) {
    nc_type type = NC_NAT;
    std::size_t length = 0;
    if (nc_inq_att(nc_.id(), variable, name, &type, &length) != NC_NOERR || !isNumberType(type) || length == 0) {
      return {};
    }
    std::vector<double> values;
    allocateFor(values, length, "the values of an attribute");
    check(nc_get_att_double(nc_.id(), variable, name, values.data()));
    return values;
  }

  // Why the attributes that give a variable's values their meaning cannot be
  // applied: one that is not a number, or a scale or offset that is not one
  // value. Such a variable would import with wrong values, so it is skipped.
  std::optional<std::string> attributeFault(int variable) {
    for (const char* name : {"scale_factor", "add_offset", "_FillValue", "missing_value"}) {
      nc_type type = NC_NAT;
      std::size_t length = 0;
      if (nc_inq_att(nc_.id(), variable, name, &type, &length) != NC_NOERR) continue;
      if (!isNumberType(type)) {
        return std::string("its attribute ") + name + " is " + (type == NC_CHAR ? "text" : typeName(type)) +
               ", not a number";
      }
      const bool single = name[0] != 'm';  // missing_value may list several values
      if (length == 0 || (single && length != 1)) {
        return std::string("its attribute ") + name + " holds " + std::to_string(length) + " values, not one";
      }
    }
    return std::nullopt;
  }

  // One of the two attributes is enough; chooseVariables fills in a scale of 1 or an offset of 0
  // for the other.
  bool isPacked(int variable) {
    return numberAttribute(variable, "scale_factor").has_value() || numberAttribute(variable, "add_offset").has_value();
  }

  // Float and double values, and whole numbers packed with scale_factor or add_offset.
  bool importableType(int variable, nc_type type) {
    return type == NC_FLOAT || type == NC_DOUBLE || (isIntegerType(type) && isPacked(variable));
  }

  // The dimension named in the options wins, then the unlimited one, then one called "time". The
  // length read at the end may be 0, which write() turns into a file without steps.
  void findTimeDimension() {
    const int id = nc_.id();
    if (options_.timeDimension) {
      if (nc_inq_dimid(id, options_.timeDimension->c_str(), &timeDim_) != NC_NOERR) {
        fail("no dimension is named '" + *options_.timeDimension + "'");
      }
    } else {
      int unlimited = -1;
      check(nc_inq_unlimdim(id, &unlimited));
      if (unlimited >= 0) timeDim_ = unlimited;
      else if (nc_inq_dimid(id, "time", &timeDim_) != NC_NOERR) {
        fail("no unlimited dimension and none named 'time': name it with --time-dim");
      }
    }
    timeName_ = dimensionName(timeDim_);
    check(nc_inq_dimlen(id, timeDim_, &stepCount_));
  }

  void chooseVariables() {
    const int id = nc_.id();
    int variableCount = 0;
    check(nc_inq_nvars(id, &variableCount));
    std::set<std::string> wanted;
    if (options_.variables) {
      for (const std::string_view item : splitAt(*options_.variables, ',')) wanted.insert(std::string(item));
    }
    // The segment dimension: as given, or the one that most (time, X) variables share.
    std::optional<int> segmentDim;
    if (options_.segmentDimension) {
      int dimension = 0;
      if (nc_inq_dimid(id, options_.segmentDimension->c_str(), &dimension) != NC_NOERR) {
        fail("no dimension is named '" + *options_.segmentDimension + "'");
      }
      segmentDim = dimension;
    } else {
      std::map<int, int> uses;
      for (int v = 0; v < variableCount; ++v) {
        int dimensions = 0;
        nc_type type = NC_NAT;
        check(nc_inq_varndims(id, v, &dimensions));
        check(nc_inq_vartype(id, v, &type));
        if (dimensions != 2 || !importableType(v, type)) continue;
        int dims[2] = {};
        check(nc_inq_vardimid(id, v, dims));
        if (dims[0] == timeDim_ && dims[1] != timeDim_) ++uses[dims[1]];
      }
      int most = 0;
      for (const auto& [dimension, count] : uses) {
        if (count > most) {
          most = count;
          segmentDim = dimension;
        }
      }
    }
    if (!segmentDim) fail("nothing to import: no float or double variable is over (" + timeName_ + ", another dimension)");
    segmentDim_ = *segmentDim;
    segmentName_ = dimensionName(segmentDim_);
    check(nc_inq_dimlen(id, segmentDim_, &segmentCount_));
    const std::string wantedDims = "(" + timeName_ + ", " + segmentName_ + ")";

    std::set<std::string> found;
    for (int v = 0; v < variableCount; ++v) {
      char nameBuffer[NC_MAX_NAME + 1] = {};
      check(nc_inq_varname(id, v, nameBuffer));
      const std::string name = nameBuffer;
      if (name == timeName_ || name == segmentName_) continue;  // the coordinates
      if (!wanted.empty() && !wanted.contains(name)) continue;
      found.insert(name);
      int dimensions = 0;
      nc_type type = NC_NAT;
      check(nc_inq_varndims(id, v, &dimensions));
      check(nc_inq_vartype(id, v, &type));
      std::vector<int> dims(static_cast<std::size_t>(dimensions));
      check(nc_inq_vardimid(id, v, dims.data()));
      if (dimensions != 2 || dims[0] != timeDim_ || dims[1] != segmentDim_) {
        skip(name, "its dimensions " + shapeOf(v) + " are not " + wantedDims);
        continue;
      }
      if (const std::optional<std::string> fault = attributeFault(v)) {
        skip(name, *fault);
        continue;
      }
      if (!importableType(v, type)) {
        skip(name, "its values are " + typeName(type) + ", not float or double" +
                       (isIntegerType(type) ? ", and not packed with scale_factor or add_offset" : ""));
        continue;
      }
      SourceVariable source;
      source.id = v;
      source.type = type;
      source.netcdfName = name;
      source.zqxName = textAttribute(v, "zqx_name").value_or(name);
      if (source.zqxName.size() > zqx::TextFieldBytes) {
        skip(name, "its name is longer than 30 bytes");
        continue;
      }
      source.description = textAttribute(v, "long_name").value_or("");
      if (source.description == source.zqxName) source.description.clear();
      if (source.description.size() > zqx::TextFieldBytes) {
        say("the description of '" + name + "' is cut to 30 bytes");
        source.description.resize(zqx::TextFieldBytes);
      }
      source.missing = numberAttributes(v, "_FillValue");
      // Whole numbers without a _FillValue leave their unwritten elements at the type's default fill.
      if (isIntegerType(type) && source.missing.empty()) source.missing.push_back(defaultFill(type));
      for (const double value : numberAttributes(v, "missing_value")) source.missing.push_back(value);
      for (const double value : source.missing) source.missingFloats.push_back(static_cast<float>(value));
      const std::optional<double> scale = numberAttribute(v, "scale_factor");
      const std::optional<double> offset = numberAttribute(v, "add_offset");
      source.packed = scale.has_value() || offset.has_value();
      source.scale = scale.value_or(1.0);
      source.offset = offset.value_or(0.0);
      const std::optional<std::string> unsignedText = textAttribute(v, "_Unsigned");
      if (unsignedText && (*unsignedText == "true" || *unsignedText == "TRUE")) {
        if (type == NC_BYTE) source.unsignedWrap = 256.0;
        if (type == NC_SHORT) source.unsignedWrap = 65536.0;
        if (type == NC_INT) source.unsignedWrap = 4294967296.0;
      }
      int storage = NC_CONTIGUOUS;
      std::size_t chunks[2] = {0, 0};
      if (nc_inq_var_chunking(id, v, &storage, chunks) == NC_NOERR && storage == NC_CHUNKED) {
        source.chunkSteps = std::max<std::size_t>(1, chunks[0]);
        source.chunkSegments = std::max<std::size_t>(1, chunks[1]);
      }
      variables_.push_back(std::move(source));
    }
    for (const std::string& name : wanted) {
      if (!found.contains(name)) fail("no variable is named '" + name + "'");
    }
    if (variables_.empty()) fail("nothing to import: no float or double variable over " + wantedDims + " is left");
    if (segmentCount_ > static_cast<std::size_t>(INT32_MAX) || variables_.size() > static_cast<std::size_t>(INT32_MAX) ||
        stepCount_ > static_cast<std::size_t>(INT32_MAX)) {
      fail("more steps, segments or variables than a ZQX file holds (2147483647)");
    }
  }

  void skip(const std::string& name, const std::string& why) { say("skipped '" + name + "': " + why); }

  // The time variable: one number per step, over the time dimension alone,
  // in units and a calendar that convert to days since the reference date.
  void readTimeVariable() {
    const int id = nc_.id();
    if (nc_inq_varid(id, timeName_.c_str(), &timeVar_) != NC_NOERR) {
      fail("no coordinate variable '" + timeName_ + "' gives the times of the steps");
    }
    int dimensions = 0;
    int dimension = -1;
    check(nc_inq_varndims(id, timeVar_, &dimensions));
    // Asked for only when there is one dimension: the library writes an id per dimension, and
    // there is room for one.
    if (dimensions == 1) check(nc_inq_vardimid(id, timeVar_, &dimension));
    if (dimensions != 1 || dimension != timeDim_) {
      fail("the variable '" + timeName_ + "' must give one time per step, over (" + timeName_ +
           ") alone; it is over " + shapeOf(timeVar_));
    }
    nc_type type = NC_NAT;
    check(nc_inq_vartype(id, timeVar_, &type));
    if (!isNumberType(type)) fail("the times in '" + timeName_ + "' are " + typeName(type) + ", not numbers");
    // Kept in raw units, since write() compares it with the times before converting them.
    timeFill_ = numberAttribute(timeVar_, "_FillValue").value_or(defaultFill(type));
    int storage = NC_CONTIGUOUS;
    std::size_t chunk = 0;
    if (nc_inq_var_chunking(id, timeVar_, &storage, &chunk) == NC_NOERR && storage == NC_CHUNKED) {
      timeChunkSteps_ = std::max<std::size_t>(1, chunk);
    }

    const std::optional<std::string> units = textAttribute(timeVar_, "units");
    if (!units) fail("the variable '" + timeName_ + "' has no units");
    // A file that names no calendar uses the standard one.
    const std::optional<std::string> calendarName = textAttribute(timeVar_, "calendar");
    const std::optional<Calendar> calendar = calendarName ? parseCalendar(*calendarName) : Calendar::Standard;
    if (!calendar) {
      fail("the calendar '" + *calendarName +
           "' of the times cannot be converted; the standard, gregorian, proleptic_gregorian and julian ones can");
    }
    const std::optional<TimeUnits> parsed = parseTimeUnits(*units);
    if (!parsed) fail("the time units '" + *units + "' are not 'days|hours|minutes|seconds since YYYY-MM-DD[ hh:mm:ss]'");
    units_ = *parsed;
    const std::optional<std::int64_t> originDay = dayNumberIn(*calendar, units_.year, units_.month, units_.day);
    if (!originDay) {
      fail("the date of the time units '" + *units + "' is not a date of the " +
           (calendarName ? "'" + *calendarName + "'" : std::string("standard")) + " calendar");
    }
    // The origin as a model (proleptic Gregorian) date and a clock time within that day.
    std::int64_t day = *originDay;
    // The origin's clock time may lie outside its day. The loops move whole days over to the day
    // number: -3600 becomes 82800 on the day before, and 90000 becomes 3600 on the day after.
    double seconds = units_.seconds;
    while (seconds < 0) {
      seconds += 86400;
      --day;
    }
    while (seconds >= 86400) {
      seconds -= 86400;
      ++day;
    }
    const CivilDate origin = civilFromDays(day);
    // Model times count from 00:00 of the reference date.
    if (options_.referenceDate) {
      // A given reference date need not match the units' origin; the distance between them goes
      // into offsetDays_ below.
      reference_ = *options_.referenceDate;
    } else {
      reference_.year = static_cast<std::int32_t>(origin.year);
      reference_.month = static_cast<std::int32_t>(origin.month);
      reference_.day = static_cast<std::int32_t>(origin.day);
      // The clock time holds whole seconds: 5025.5 gives 01:23:45. The half second is not lost to
      // the step times, because offsetDays_ uses the unrounded value.
      const auto whole = static_cast<std::int32_t>(seconds);
      reference_.hour = whole / 3600;
      reference_.minute = whole / 60 % 60;
      reference_.second = whole % 60;
      // The export writes its units from 00:00:00 and keeps the reference clock time in this
      // attribute, so it is taken back only when the units themselves name no other time of day.
      const std::optional<std::string> clock = textAttribute(NC_GLOBAL, "zqx_reference_time");
      int hour = 0, minute = 0, second = 0;
      char end = 0;
      // Exactly three conversions means that nothing follows the seconds: "12:30:00Z" would fill
      // `end` as well, return 4 and be ignored. The tests for negative numbers are needed because
      // %2d also accepts a sign.
      if (clock && seconds == 0 && std::sscanf(clock->c_str(), "%2d:%2d:%2d%c", &hour, &minute, &second, &end) == 3 &&
          hour < 24 && minute < 60 && second < 60 && hour >= 0 && minute >= 0 && second >= 0) {
        reference_.hour = hour;
        reference_.minute = minute;
        reference_.second = second;
      }
    }
    // Days from 00:00 of the reference date to the origin of the units. With an origin of
    // 2000-01-02 06:00 and a reference date of 2000-01-01 this is 1 + 21600 / 86400 = 1.25; the
    // reference's own clock time plays no part.
    offsetDays_ = static_cast<double>(day - daysFromCivil(reference_.year, reference_.month, reference_.day)) +
                  seconds / 86400.0;
  }

  // For hours, perDay is 24: with an offset of 1.25, a stored 12 becomes 12 / 24 + 1.25 = 1.75
  // days.
  double modelTime(double value) const { return value / units_.perDay + offsetDays_; }

  // The segment numbers: those of an integer 'segment' coordinate (the
  // numbers an export writes), the missing ones becoming NaN columns; else
  // 1 to N in file order, said when the coordinate held other numbers.
  void numberSegments() {
    // The default of one output segment per input segment is set first, so that each early return
    // below leaves a valid numbering.
    outSegments_ = segmentCount_;
    const int id = nc_.id();
    int coordinate = -1;
    int dimensions = 0;
    int dimension = -1;
    if (nc_inq_varid(id, segmentName_.c_str(), &coordinate) != NC_NOERR) return;
    check(nc_inq_varndims(id, coordinate, &dimensions));
    if (dimensions == 1) check(nc_inq_vardimid(id, coordinate, &dimension));
    if (dimensions != 1 || dimension != segmentDim_ || segmentCount_ == 0) return;
    nc_type type = NC_NAT;
    check(nc_inq_vartype(id, coordinate, &type));
    if (!isNumberType(type)) return;

    // One pass in bounded pieces: are they 1..N, or increasing whole numbers from 1?
    bool identity = true, increasing = true, whole = isIntegerType(type);
    double previous = 0.0, largest = 0.0;
    std::vector<std::string> gaps;
    std::uint64_t gapCount = 0;
    std::vector<double> numbers;
    // All gaps are counted but at most eight are kept as text, which bounds both the memory and
    // the length of the message for a coordinate with very many holes.
    const auto noteGap = [&](double first, double last) {
      ++gapCount;
      if (gaps.size() < 8) gaps.push_back(rangeText(static_cast<std::int64_t>(first), static_cast<std::int64_t>(last)));
    };
    for (std::size_t done = 0; done < segmentCount_;) {
      const std::size_t count = std::min<std::size_t>(ReadBudget, segmentCount_ - done);
      allocateFor(numbers, count, "the segment numbers");
      check(nc_get_vara_double(id, coordinate, &done, &count, numbers.data()));
      for (std::size_t i = 0; i < count; ++i) {
        const double number = numbers[i];
        identity = identity && number == static_cast<double>(done + i + 1);
        whole = whole && number == std::floor(number);
        // The comparisons are written negated so that a NaN fails them too. As `previous` starts
        // at 0, the first number must be above 0, which for whole numbers means at least 1; a
        // repeated number also ends the increase.
        if (!(number > previous) || !(number <= INT32_MAX)) increasing = false;
        // For 1, 2, 5 the gap is noted at 5 as 3-4. A first number of 4 gives the gap 1-3.
        if (increasing && whole && number > previous + 1) noteGap(previous + 1, number - 1);
        previous = number;
        largest = std::max(largest, number);
      }
      done += count;
    }
    // Numbers that already run from 1 to N need no message and no lookup later.
    if (identity) return;
    const std::string said = "'" + segmentName_ + "'";
    const std::string renumbered = ": the segments are numbered 1 to " + std::to_string(segmentCount_) + " in its order";
    // Under any other dimension name the numbers may mean something else, such as a distance, so
    // they are not used as segment numbers even if they increase.
    if (segmentName_ != "segment") {
      say("the values of " + said + " are not segment numbers" + renumbered);
      return;
    }
    if (!whole || !increasing) {
      say(said + " does not hold increasing whole numbers from 1" + renumbered);
      return;
    }
    const auto last = static_cast<std::uint64_t>(largest);
    // Both factors are at most INT32_MAX, so the product cannot overflow 64 bits. For example, a
    // largest number of 30,000,000 with 10 variables needs 300,000,000 values per step, above the
    // limit of 268,435,456, and the segments are renumbered instead.
    if (last * variables_.size() > MaxValuesPerStep) {
      say(said + " reaches " + std::to_string(last) + ": a step with NaN columns up to it would hold more than " +
          std::to_string(MaxValuesPerStep) + " values" + renumbered);
      return;
    }
    // The numbers themselves are not kept; placesOf reads them again piece by piece through
    // segmentVar_.
    keptNumbers_ = true;
    segmentVar_ = coordinate;
    outSegments_ = static_cast<std::size_t>(last);
    std::string list;
    // The list cannot be empty here: whole numbers that increase from at least 1 without being 1
    // to N leave out at least one number.
    for (const std::string& gap : gaps) list += (list.empty() ? "" : ", ") + gap;
    if (gapCount > gaps.size()) list += " and " + std::to_string(gapCount - gaps.size()) + " more ranges";
    say("segments " + list + " are not in " + input_ + ": their values are NaN");
  }

  // The variables' chunk caches share one bounded amount: chunks are read
  // once, so a cache only spares reading a chunk again at a block's edge.
  void limitChunkCaches() {
    int format = 0;
    // The classic formats have no chunks and so no caches to set.
    if (nc_inq_format(nc_.id(), &format) != NC_NOERR || (format != NC_FORMAT_NETCDF4 && format != NC_FORMAT_NETCDF4_CLASSIC)) {
      return;
    }
    // The extra share is the time variable's: with 7 variables, each of the 8 caches gets 2 MiB.
    const std::size_t each = CacheBytes / (variables_.size() + 1);
    for (const SourceVariable& source : variables_) check(nc_set_var_chunk_cache(nc_.id(), source.id, each, 521, 1.0f));
    check(nc_set_var_chunk_cache(nc_.id(), timeVar_, each, 521, 1.0f));
  }

  // Steps of one read that touches at most ChunksPerRead chunks of
  // (chunkSteps x chunkSegments) over `width` segments, and at most ReadBudget values.
  static std::size_t stepsPerRead(std::size_t chunkSteps, std::size_t chunkSegments, std::size_t width) {
    // Takes the steps that fit the value budget, then lowers them to whole rows of chunks. For
    // chunks of 1 x 100 and a width of 1000, a row counts as 10 + 1 = 11 chunks, the extra one for
    // a range that starts inside a chunk; 256 / 11 = 23 rows, so 23 steps instead of 1048. The
    // result is at least 1, also for a width of 0.
    std::uint64_t steps = std::max<std::uint64_t>(1, ReadBudget / std::max<std::size_t>(1, width));
    if (chunkSteps > 0) {
      const std::uint64_t across = (width + chunkSegments - 1) / chunkSegments + 1;
      steps = std::min<std::uint64_t>(steps, std::max<std::uint64_t>(1, ChunksPerRead / across) * chunkSteps);
    }
    return static_cast<std::size_t>(steps);
  }

  // Writes the header data first, then repeats for each block: read its times, read its variables
  // one by one into block_, check the times and append the steps in order. Within block_ a step
  // holds all segments of the first variable, then those of the second, and so on.
  void write(const std::filesystem::path& output) {
    const auto segments = static_cast<std::int32_t>(outSegments_);
    const auto variables = static_cast<std::int32_t>(variables_.size());
    zqx::ModelWriter writer(output, segments, variables, zqx::WriterOptions{4 << 20});
    writer.setReferenceDate(reference_);
    for (std::int32_t v = 0; v < variables; ++v) {
      const SourceVariable& source = variables_[static_cast<std::size_t>(v)];
      writer.setVariable(v + 1, source.zqxName, source.description);
    }
    // The export stores these two times in days, whatever the units of the time variable, so the
    // offset is added without the division that modelTime makes.
    if (const std::optional<double> start = numberAttribute(NC_GLOBAL, "zqx_start_time")) {
      writer.setStartTime(*start + offsetDays_);
    }
    if (const std::optional<double> end = numberAttribute(NC_GLOBAL, "zqx_end_time")) writer.setEndTime(*end + offsetDays_);
    if (stepCount_ == 0) return writer.close();

    const std::uint64_t perStep = outSegments_ * variables_.size();
    // With 1000 values per step the budget gives 4194 steps. If the tallest chunk has 500 steps,
    // the remainder of 194 is dropped below and a block has 4000, ending on a chunk boundary. A
    // step larger than the whole budget still gives a block of one.
    std::uint64_t blockSteps = std::clamp<std::uint64_t>(ValueBudget / std::max<std::uint64_t>(1, perStep), 1, MaxBlockSteps);
    // Whole chunks in time where they fit, so that no chunk is read twice.
    std::uint64_t tallest = 0;
    for (const SourceVariable& source : variables_) tallest = std::max<std::uint64_t>(tallest, source.chunkSteps);
    if (tallest > 1 && blockSteps >= tallest) blockSteps -= blockSteps % tallest;
    blockSteps = std::min<std::uint64_t>(blockSteps, stepCount_);
    // Missing segments stay NaN: their places are never written.
    allocateFor(block_, blockSteps * perStep, "one block of steps");
    // Filling once is enough although the block is reused: the same places are overwritten in each
    // block and the gaps are left alone. After a shorter last block the rows beyond `count` are
    // old values, which are not appended.
    std::fill(block_.begin(), block_.end(), std::numeric_limits<float>::quiet_NaN());
    allocateFor(times_, blockSteps, "one block of step times");

    Progress progress("zqx import", stepCount_);
    double previousTime = 0.0;
    for (std::size_t done = 0; done < stepCount_;) {
      const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(blockSteps, stepCount_ - done));
      readTimes(done, count);
      for (std::size_t v = 0; v < variables_.size(); ++v) copyVariable(variables_[v], v, done, count);
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t step = done + i;
        const double raw = times_[i];
        // Tested before conversion because the fill value is in raw units. A NaN used as fill
        // never compares equal, but the test for a finite time below stops it.
        if (raw == timeFill_) {
          fail("the time of step " + std::to_string(step + 1) + " is not written: '" + timeName_ +
               "' holds its fill value " + numberText(raw) + " there");
        }
        const double time = modelTime(raw);
        if (!std::isfinite(time)) fail("the time of step " + std::to_string(step + 1) + " is not a finite number");
        // Equal times are accepted; only a step back in time is refused.
        if (step > 0 && time < previousTime) {
          fail("the time of step " + std::to_string(step + 1) + " (" + numberText(raw) + ") is before that of step " +
               std::to_string(step) + ": steps must come in time order");
        }
        previousTime = time;
        writer.appendStep(time, std::span<const float>(block_).subspan(i * perStep, perStep));
      }
      done += count;
      progress.show(done);
    }
    writer.close();
    progress.finish();
  }

  // `first` counts from the start of the file and `at` from the start of the block, so times_ is
  // filled from its beginning for each block.
  void readTimes(std::size_t first, std::size_t count) {
    const std::size_t step = stepsPerRead(timeChunkSteps_, 1, 1);
    for (std::size_t at = 0; at < count; at += step) {
      const std::size_t start = first + at, size = std::min(step, count - at);
      check(nc_get_vara_double(nc_.id(), timeVar_, &start, &size, times_.data() + at));
    }
  }

  // One variable's values of `count` steps from `first` into its places in
  // the block, read in pieces of bounded size and bounded chunk count.
  void copyVariable(const SourceVariable& source, std::size_t column, std::size_t first, std::size_t count) {
    // A row of up to 1,048,576 segments is read in one piece; a wider one is cut into several,
    // each with its own places.
    const std::size_t width = static_cast<std::size_t>(std::min<std::uint64_t>(segmentCount_, ReadBudget));
    const std::size_t steps = std::min(count, stepsPerRead(source.chunkSteps, source.chunkSegments, width));
    const std::uint64_t perStep = outSegments_ * variables_.size();
    for (std::size_t s0 = 0; s0 < segmentCount_; s0 += width) {
      const std::size_t n = std::min(width, segmentCount_ - s0);
      // Found once per piece of segments and used for all its rows. With a single piece, later
      // blocks reuse the result without reading the coordinate again.
      const std::size_t* places = placesOf(s0, n);
      for (std::size_t t0 = 0; t0 < count; t0 += steps) {
        const std::size_t rows = std::min(steps, count - t0);
        const std::size_t start[2] = {first + t0, s0};
        const std::size_t size[2] = {rows, n};
        if (source.type == NC_FLOAT) {
          // Float values stay float all the way, so every bit of a value (NaN signs too) is kept.
          allocateFor(floats_, rows * n, "one piece of values");
          check(nc_get_vara_float(nc_.id(), source.id, start, size, floats_.data()));
        } else {
          // The other types are converted to double by the library, which holds integers of up to
          // 32 bits exactly.
          allocateFor(doubles_, rows * n, "one piece of values");
          check(nc_get_vara_double(nc_.id(), source.id, start, size, doubles_.data()));
        }
        for (std::size_t i = 0; i < rows; ++i) {
          // The row of this variable in this step. With 3 variables of 100 output segments,
          // perStep is 300, and step 2, column 1 (both from 0) begins at 2 * 300 + 100 = 700.
          float* row = block_.data() + (t0 + i) * perStep + column * outSegments_;
          // The first index is the place within the piece just read; the step and segment passed
          // on are positions in the file, for use in an error message.
          for (std::size_t s = 0; s < n; ++s) row[places[s]] = valueAt(source, i * n + s, first + t0 + i, s0 + s);
        }
      }
    }
  }

  // Where the file's segments s0..s0+n-1 go in a variable's row of a step.
  const std::size_t* placesOf(std::size_t s0, std::size_t n) {
    // The last result is reused only for the same start and length; the initial start of SIZE_MAX
    // makes the first call fill it.
    if (placesStart_ == s0 && places_.size() == n) return places_.data();
    allocateFor(places_, n, "the places of one piece of segments");
    placesStart_ = s0;
    if (!keptNumbers_) {
      for (std::size_t s = 0; s < n; ++s) places_[s] = s0 + s;
      return places_.data();
    }
    std::vector<double> numbers;
    allocateFor(numbers, n, "the segment numbers");
    check(nc_get_vara_double(nc_.id(), segmentVar_, &s0, &n, numbers.data()));
    for (std::size_t s = 0; s < n; ++s) {
      // Checked when they were first read; a file changed since then is refused, not written out of bounds.
      if (!(numbers[s] >= 1 && numbers[s] <= static_cast<double>(outSegments_))) fail("the segment numbers changed while they were read");
      // Segment numbers begin at 1 and places at 0: number 5 goes to place 4, and places without a
      // number keep their NaN.
      places_[s] = static_cast<std::size_t>(numbers[s]) - 1;
    }
    return places_.data();
  }

  float valueAt(const SourceVariable& source, std::size_t index, std::size_t step, std::size_t segment) const {
    if (source.type == NC_FLOAT) {
      const float value = floats_[index];
      for (const float missing : source.missingFloats)
        if (value == missing) return std::numeric_limits<float>::quiet_NaN();
      if (!source.packed) return value;
      return checkedFloat(source, value * source.scale + source.offset, step, segment);
    }
    double value = doubles_[index];
    for (const double missing : source.missing)
      if (value == missing) return std::numeric_limits<float>::quiet_NaN();
    if (value < 0 && source.unsignedWrap > 0) value += source.unsignedWrap;
    return checkedFloat(source, source.packed ? value * source.scale + source.offset : value, step, segment);
  }

  float checkedFloat(const SourceVariable& source, double value, std::size_t step, std::size_t segment) const {
    // Refuses a finite value that becomes infinite as a float, such as 1e39. Infinities and NaN
    // that were already in the data pass through unchanged, and digits beyond float precision are
    // rounded off.
    const auto single = static_cast<float>(value);
    if (std::isinf(single) && std::isfinite(value)) {
      fail("the value of '" + source.netcdfName + "' at step " + std::to_string(step + 1) + ", segment " +
           std::to_string(segment + 1) + " does not fit a 32-bit float");
    }
    return single;
  }

  std::string input_;
  const NetcdfImportOptions& options_;
  NetcdfFile nc_;
  // segmentVar_ is set only together with keptNumbers_.
  int timeDim_ = -1, segmentDim_ = -1, timeVar_ = -1, segmentVar_ = -1;
  std::string timeName_, segmentName_;
  std::size_t stepCount_ = 0, segmentCount_ = 0;
  std::size_t outSegments_ = 0;  // segments of the ZQX file: the largest kept number, or segmentCount_
  bool keptNumbers_ = false;
  std::vector<SourceVariable> variables_;
  TimeUnits units_;
  double timeFill_ = NC_FILL_DOUBLE;
  // 0 means that the times are not stored in chunks.
  std::size_t timeChunkSteps_ = 0;
  zqx::DateTime reference_;
  double offsetDays_ = 0.0;
  std::vector<float> block_;
  std::vector<double> times_;
  // Buffers for one piece of one variable, reused between reads: floats_ for NC_FLOAT variables,
  // doubles_ for the other types. valueAt picks by the same type test, so the two must stay in
  // step.
  std::vector<float> floats_;
  std::vector<double> doubles_;
  std::vector<std::size_t> places_;
  std::size_t placesStart_ = SIZE_MAX;
};

}  // namespace

void importNetcdf(const std::string& input, const NetcdfImportOptions& options, PendingOutput& output) {
  requireNetcdfLibrary();  // before anything is written
  try {
    NetcdfImporter(input, options).run(output.temporaryPath());
  } catch (const zqx::WriteError& error) {
    throw CommandError("cannot write " + output.name() + ": " + error.what());
  }
  output.commit();
}

}  // namespace zqxtool
