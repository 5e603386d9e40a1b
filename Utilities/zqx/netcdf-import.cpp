// The netCDF import: dimensions and variables found, what cannot be held in a
// ZQX file skipped with a message, times converted from their units, then the
// values copied in blocks of steps.
#include "netcdf-import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <iostream>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "allocation.h"
#include "civil-days.h"
#include "netcdf-file.h"
#include "selection.h"
#include "time-units.h"
#include "zqxread/model-writer.h"

namespace zqxtool {

namespace {

// Values read at once: a block of steps, or one step when that is larger.
constexpr std::uint64_t ValueBudget = 1 << 24;

struct SourceVariable {
  int id = 0;
  std::string netcdfName;
  std::string zqxName;
  std::string description;
  nc_type type = NC_FLOAT;
  std::optional<double> fillValue, missingValue;
  double scale = 1.0, offset = 0.0;
  bool packed = false;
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

class NetcdfImporter {
 public:
  NetcdfImporter(std::string input, const NetcdfImportOptions& options) : input_(std::move(input)), options_(options) {}

  void run(const std::filesystem::path& output) {
    checkNetcdf(nc_open(input_.c_str(), NC_NOWRITE, nc_.handle()), "cannot read " + input_);
    findTimeDimension();
    chooseVariables();
    readTimeUnits();
    write(output);
  }

 private:
  void check(int status) { checkNetcdf(status, "cannot read " + input_); }

  std::string dimensionName(int dimension) {
    char name[NC_MAX_NAME + 1] = {};
    check(nc_inq_dimname(nc_.id(), dimension, name));
    return name;
  }

  std::optional<std::string> textAttribute(int variable, const char* name) {
    nc_type type = NC_NAT;
    std::size_t length = 0;
    if (nc_inq_att(nc_.id(), variable, name, &type, &length) != NC_NOERR || type != NC_CHAR) return std::nullopt;
    std::string value(length, '\0');
    check(nc_get_att_text(nc_.id(), variable, name, value.data()));
    while (!value.empty() && value.back() == '\0') value.pop_back();
    return value;
  }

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

  void findTimeDimension() {
    const int id = nc_.id();
    if (options_.timeDimension) {
      if (nc_inq_dimid(id, options_.timeDimension->c_str(), &timeDim_) != NC_NOERR) {
        throw CommandError(input_ + ": no dimension is named '" + *options_.timeDimension + "'");
      }
    } else {
      int unlimited = -1;
      check(nc_inq_unlimdim(id, &unlimited));
      if (unlimited >= 0) timeDim_ = unlimited;
      else if (nc_inq_dimid(id, "time", &timeDim_) != NC_NOERR) {
        throw CommandError(input_ + ": no unlimited dimension and none named 'time': name it with --time-dim");
      }
    }
    timeName_ = dimensionName(timeDim_);
    check(nc_inq_dimlen(id, timeDim_, &stepCount_));
  }

  void skip(const std::string& name, const std::string& why) {
    std::cerr << "zqx import: skipped '" << name << "': " << why << "\n";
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
        throw CommandError(input_ + ": no dimension is named '" + *options_.segmentDimension + "'");
      }
      segmentDim = dimension;
    } else {
      std::map<int, int> uses;
      for (int v = 0; v < variableCount; ++v) {
        int dimensions = 0;
        nc_type type = NC_NAT;
        check(nc_inq_varndims(id, v, &dimensions));
        check(nc_inq_vartype(id, v, &type));
        if (dimensions != 2 || (type != NC_FLOAT && type != NC_DOUBLE)) continue;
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
    if (!segmentDim) {
      throw CommandError(input_ + ": nothing to import: no float or double variable is over (" + timeName_ +
                         ", another dimension)");
    }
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
        std::string shape = "(";
        for (std::size_t d = 0; d < dims.size(); ++d) shape += (d ? ", " : "") + dimensionName(dims[d]);
        skip(name, "its dimensions " + shape + ") are not " + wantedDims);
        continue;
      }
      if (type != NC_FLOAT && type != NC_DOUBLE) {
        skip(name, "its values are " + typeName(type) + ", not float or double");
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
        std::cerr << "zqx import: the description of '" << name << "' is cut to 30 bytes\n";
        source.description.resize(zqx::TextFieldBytes);
      }
      source.fillValue = numberAttribute(v, "_FillValue");
      source.missingValue = numberAttribute(v, "missing_value");
      const std::optional<double> scale = numberAttribute(v, "scale_factor");
      const std::optional<double> offset = numberAttribute(v, "add_offset");
      source.packed = scale.has_value() || offset.has_value();
      source.scale = scale.value_or(1.0);
      source.offset = offset.value_or(0.0);
      variables_.push_back(std::move(source));
    }
    for (const std::string& name : wanted) {
      if (!found.contains(name)) throw CommandError(input_ + ": no variable is named '" + name + "'");
    }
    if (variables_.empty()) {
      throw CommandError(input_ + ": nothing to import: no float or double variable over " + wantedDims + " is left");
    }
    if (segmentCount_ > static_cast<std::size_t>(INT32_MAX) || variables_.size() > static_cast<std::size_t>(INT32_MAX) ||
        stepCount_ > static_cast<std::size_t>(INT32_MAX)) {
      throw CommandError(input_ + ": more steps, segments or variables than a ZQX file holds (2147483647)");
    }
  }

  void readTimeUnits() {
    const int id = nc_.id();
    if (nc_inq_varid(id, timeName_.c_str(), &timeVar_) != NC_NOERR) {
      throw CommandError(input_ + ": no coordinate variable '" + timeName_ + "' gives the times of the steps");
    }
    const std::optional<std::string> units = textAttribute(timeVar_, "units");
    if (!units) throw CommandError(input_ + ": the variable '" + timeName_ + "' has no units");
    const std::optional<std::string> calendar = textAttribute(timeVar_, "calendar");
    if (calendar && !isGregorianCalendar(*calendar)) {
      throw CommandError(input_ + ": the calendar '" + *calendar +
                         "' of the times cannot be converted; the standard (Gregorian) calendar can");
    }
    const std::optional<TimeUnits> parsed = parseTimeUnits(*units);
    if (!parsed) {
      throw CommandError(input_ + ": the time units '" + *units +
                         "' are not 'days|hours|minutes|seconds since YYYY-MM-DD[ hh:mm:ss]'");
    }
    units_ = *parsed;
    // Model times count from 00:00 of the reference date.
    if (options_.referenceDate) {
      reference_ = *options_.referenceDate;
    } else {
      reference_ = units_.since;
      const std::optional<std::string> clock = textAttribute(NC_GLOBAL, "zqx_reference_time");
      int hour = 0, minute = 0, second = 0;
      char end = 0;
      if (clock && units_.secondsIntoDay == 0 &&
          std::sscanf(clock->c_str(), "%2d:%2d:%2d%c", &hour, &minute, &second, &end) == 3 && hour < 24 &&
          minute < 60 && second < 60 && hour >= 0 && minute >= 0 && second >= 0) {
        reference_.hour = hour;
        reference_.minute = minute;
        reference_.second = second;
      }
    }
    offsetDays_ = static_cast<double>(daysFromCivil(units_.since.year, units_.since.month, units_.since.day) -
                                      daysFromCivil(reference_.year, reference_.month, reference_.day)) +
                  units_.secondsIntoDay / 86400.0;
  }

  double modelTime(double value) const { return value / units_.perDay + offsetDays_; }

  void write(const std::filesystem::path& output) {
    const auto segments = static_cast<std::int32_t>(segmentCount_);
    const auto variables = static_cast<std::int32_t>(variables_.size());
    zqx::ModelWriter writer(output, segments, variables, zqx::WriterOptions{4 << 20});
    writer.setReferenceDate(reference_);
    for (std::int32_t v = 0; v < variables; ++v) {
      const SourceVariable& source = variables_[static_cast<std::size_t>(v)];
      writer.setVariable(v + 1, source.zqxName, source.description);
    }
    if (const std::optional<double> start = numberAttribute(NC_GLOBAL, "zqx_start_time")) {
      writer.setStartTime(*start + offsetDays_);
    }
    if (const std::optional<double> end = numberAttribute(NC_GLOBAL, "zqx_end_time")) writer.setEndTime(*end + offsetDays_);

    const std::uint64_t perStep = segmentCount_ * variables_.size();
    const std::uint64_t blockSteps = std::max<std::uint64_t>(1, ValueBudget / std::max<std::uint64_t>(1, perStep));
    std::vector<float> block;
    allocateFor(block, std::min<std::uint64_t>(blockSteps, std::max<std::size_t>(stepCount_, 1)) * perStep,
                "one block of steps");
    std::vector<double> times;
    for (std::size_t done = 0; done < stepCount_;) {
      const std::size_t count = std::min<std::size_t>(blockSteps, stepCount_ - done);
      allocateFor(times, count, "one block of step times");
      const std::size_t timeStart = done;
      check(nc_get_vara_double(nc_.id(), timeVar_, &timeStart, &count, times.data()));
      for (std::size_t v = 0; v < variables_.size(); ++v) {
        readSlab(variables_[v], done, count);
        for (std::size_t i = 0; i < count; ++i) {
          float* row = block.data() + i * perStep + v * segmentCount_;
          for (std::size_t s = 0; s < segmentCount_; ++s) row[s] = valueAt(variables_[v], i * segmentCount_ + s, done + i, s);
        }
      }
      for (std::size_t i = 0; i < count; ++i) {
        const double time = modelTime(times[i]);
        if (!std::isfinite(time)) {
          throw CommandError(input_ + ": the time of step " + std::to_string(done + i + 1) + " is not a finite number");
        }
        writer.appendStep(time, std::span<const float>(block).subspan(i * perStep, perStep));
      }
      done += count;
    }
    writer.close();
  }

  // Float variables stay float all the way, so every bit of a value (NaN signs too) is kept.
  void readSlab(const SourceVariable& source, std::size_t firstStep, std::size_t count) {
    const std::size_t start[2] = {firstStep, 0};
    const std::size_t size[2] = {count, segmentCount_};
    if (source.type == NC_DOUBLE) {
      allocateFor(doubles_, count * segmentCount_, "one variable's block of values");
      check(nc_get_vara_double(nc_.id(), source.id, start, size, doubles_.data()));
    } else {
      allocateFor(floats_, count * segmentCount_, "one variable's block of values");
      check(nc_get_vara_float(nc_.id(), source.id, start, size, floats_.data()));
    }
  }

  float valueAt(const SourceVariable& source, std::size_t index, std::size_t step, std::size_t segment) const {
    if (source.type == NC_FLOAT) {
      const float value = floats_[index];
      const bool missing = (source.fillValue && value == static_cast<float>(*source.fillValue)) ||
                           (source.missingValue && value == static_cast<float>(*source.missingValue));
      if (missing) return std::numeric_limits<float>::quiet_NaN();
      if (!source.packed) return value;
      return checkedFloat(source, value * source.scale + source.offset, step, segment);
    }
    const double value = doubles_[index];
    if ((source.fillValue && value == *source.fillValue) || (source.missingValue && value == *source.missingValue)) {
      return std::numeric_limits<float>::quiet_NaN();
    }
    return checkedFloat(source, source.packed ? value * source.scale + source.offset : value, step, segment);
  }

  float checkedFloat(const SourceVariable& source, double value, std::size_t step, std::size_t segment) const {
    const auto single = static_cast<float>(value);
    if (std::isinf(single) && std::isfinite(value)) {
      throw CommandError(input_ + ": the value of '" + source.netcdfName + "' at step " + std::to_string(step + 1) +
                         ", segment " + std::to_string(segment + 1) + " does not fit a 32-bit float");
    }
    return single;
  }

  std::string input_;
  const NetcdfImportOptions& options_;
  NetcdfFile nc_;
  int timeDim_ = -1, segmentDim_ = -1, timeVar_ = -1;
  std::string timeName_, segmentName_;
  std::size_t stepCount_ = 0, segmentCount_ = 0;
  std::vector<SourceVariable> variables_;
  TimeUnits units_;
  zqx::DateTime reference_;
  double offsetDays_ = 0.0;
  std::vector<float> floats_;
  std::vector<double> doubles_;
};

}  // namespace

void importNetcdf(const std::string& input, const NetcdfImportOptions& options, PendingOutput& output) {
  try {
    NetcdfImporter(input, options).run(output.temporaryPath());
  } catch (const zqx::WriteError& error) {
    throw CommandError("cannot write " + output.name() + ": " + error.what());
  }
  output.commit();
}

}  // namespace zqxtool
