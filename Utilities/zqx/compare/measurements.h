// SPDX-License-Identifier: MIT
// A measurements file: a header row naming the columns date (with the clock,
// or a time column beside it), segment, variable and value, then one
// measurement a row. Dates are ISO (2000-01-05 12:00) or as the variable CSV
// files write them (01/05/2000 12:00:00). Rows without a numeric value are
// counted and skipped; a row that cannot be read is reported by its line and
// skipped, and the rest are used.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zqxcompare {

struct Measurement {
  double time = 0.0;  // days after 00:00 of the model's reference date
  std::int32_t segment = 0;
  std::int32_t variable = 0;
  double value = 0.0;
  long line = 0;  // in the measurements file
};

// What the rows are checked against: the model file's counts and names.
struct MeasurementTargets {
  std::int32_t segmentCount = 0;
  std::vector<std::string> variableNames;  // variable k at k - 1, trailing blanks removed
  std::int64_t referenceDay = 0;           // days from 1970-01-01 to the reference date
};

// Problems listed by line; the rest are only counted.
inline constexpr std::size_t MaxProblemsListed = 50;

struct MeasurementSet {
  std::vector<Measurement> measurements;  // in file order
  std::int64_t withoutValue = 0;          // blank, non-numeric or non-finite values
  std::int64_t badLines = 0;
  std::vector<std::string> problems;  // "NAME:LINE: why", the first MaxProblemsListed
};

// Throws zqxtool::CommandError when the file cannot be opened or its header
// names no date, segment, variable or value column.
MeasurementSet readMeasurements(const std::filesystem::path& path, const std::string& displayName,
                                const MeasurementTargets& targets);

// Days after 00:00 of the day `referenceDay` (counted from 1970-01-01) of a
// date (YYYY-MM-DD or M/D/YYYY, either optionally followed by a blank or 'T'
// and the clock) and a separate clock field (H:MM or H:MM:SS, empty for
// none); nothing when they are not a real date and time.
std::optional<double> parseMeasurementDate(std::string_view date, std::string_view clock, std::int64_t referenceDay);

// The variable a field names: its number, or its name in any case ('=12'
// for a variable named 12); 0 when the model file holds no such variable.
std::int32_t findVariable(std::string_view field, const std::vector<std::string>& names);

}  // namespace zqxcompare
