// SPDX-License-Identifier: MIT
// What a workbook is made from: a finished run's selection, its model file's
// header, and its CSV files, checked against each other before anything is
// written: every file present, of the selected variable and places, holding
// exactly the model's steps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/csv-file-format.h"
#include "zqxread/format.h"

namespace zqxworkbook {

struct RunVariable {
  std::int32_t number = 0;  // in the model file
  std::string fieldName;    // the name as the CSV files write it: 30 characters
  std::string name;         // the same without trailing blanks and NULs
  std::string csvPath;
  std::string zoneCsvPath;  // empty without zones
};

struct RunDescription {
  std::string modelPath;
  std::string controlPath;
  std::int32_t steps = 0;
  std::int32_t fileSegments = 0;
  std::int32_t fileVariables = 0;
  zqx::DateTime referenceDate;
  std::vector<RunVariable> variables;
  std::vector<std::int32_t> segments;
  std::int32_t zones = 0;
  std::string volumeName;  // of the volume variable, with zones
  bool percentiles = false;
  std::string summaryPath = std::string(zqx2csv::SummaryFileName);
  std::string version;
  std::string madeAt;  // "YYYY-MM-DD HH:MM:SS UTC"
};

// One table of SummaryStats.csv: its rows of place number (and variable
// position, for percentiles) and value fields as the file shows them.
struct SummaryTable {
  std::string title;                 // "Mean", "Percentiles", "Zone Mean", "Zone Percentiles"
  bool zones = false;
  bool percentiles = false;
  std::vector<std::int32_t> places;  // the number of each row's segment or zone
  std::vector<std::int32_t> variableOfRow;  // percentiles: the selected variable (from 0)
  std::vector<std::string> values;   // row by row: V means, or 20 percentiles
  std::int64_t valuesPerRow = 0;
};

// The largest sheet spreadsheets open.
inline constexpr std::int64_t MaxSheetRows = 1048576;
inline constexpr std::int64_t MaxSheetColumns = 16384;

// Refuses (CommandError) a run whose sheets would pass the limits above,
// saying which limit and what to select instead.
void checkSheetLimits(const RunDescription& run);

// Checks every CSV file of the run: present, its header that of the selected
// variable and places, its size that of the model's steps. Throws CommandError naming the file.
void checkSeriesFiles(const RunDescription& run);

// Reads SummaryStats.csv and checks it against the selection; throws CommandError naming the file and line.
std::vector<SummaryTable> readSummary(const RunDescription& run);

// `size` bytes of a file from `offset`; throws CommandError naming the file.
void readFileBytes(const std::string& path, std::int64_t offset, std::size_t size, std::string& bytes);

}  // namespace zqxworkbook
