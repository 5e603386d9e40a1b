// SPDX-License-Identifier: MIT
// What a report shows, computed by the program's own extraction, zone
// averaging and statistics, so its numbers are those of the CSV files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/run-config.h"
#include "report/series-downsampling.h"
#include "stats/percentile-positions.h"
#include "zqxread/model-file.h"

namespace zqxreport {

// The mean and the twenty percentiles (5 %, 10 %, ..., 100 %) of one series,
// as SummaryStats.csv gives them.
struct PlaceStatistics {
  float mean = 0.0f;
  std::array<float, zqx2csv::PercentileCount> percentiles{};
};

struct VariableReport {
  std::int32_t number = 0;     // in the model file
  std::string name;            // without trailing blanks
  std::string description;     // without trailing blanks
  std::string csvName;         // the variable CSV file of a control file (empty without one)
  std::vector<DrawnSeries> segmentLines;  // by selected segment
  std::vector<DrawnSeries> zoneLines;     // by zone
  std::vector<PlaceStatistics> segmentStatistics;
  std::vector<PlaceStatistics> zoneStatistics;
};

struct ReportContent {
  std::string modelPath;
  std::string controlPath;  // empty when the selection came from options
  std::int32_t fileSegments = 0;
  std::int32_t fileVariables = 0;
  std::int32_t steps = 0;
  zqx::DateTime referenceDate;
  std::int32_t referenceDayNumber = 0;  // the Julian day number the CSV dates count from
  double firstTime = 0.0;               // days, of the first and last step
  double lastTime = 0.0;
  std::int32_t volumeVariable = 0;      // 0: no zones
  std::string volumeName;
  std::vector<std::int32_t> segmentNumbers;  // selected
  std::vector<std::int32_t> zoneSizes;       // segments listed in each zone
  std::int32_t columns = 1;                  // of every time chart
  std::vector<VariableReport> variables;
};

// Where the selection comes from: a run configuration as zqx2csv would run it.
struct ReportSource {
  std::string modelPath;
  std::string controlPath;
  zqx2csv::RunConfig config;
};

// Lines of every time chart drawn at full width: columns of one pixel.
inline constexpr std::int32_t FullWidthColumns = 720;

// The columns of the time charts: a pixel each while the lines of the whole
// page take at most about `byteBudget` bytes, fewer and wider ones beyond, so
// a page of many long series stays light. A column of a segment line takes
// about 10 bytes of path data; one of a zone line about 38, with the exact
// values of its points. Never fewer than a 24th of the full width.
std::int32_t chartColumns(std::int64_t segmentLines, std::int64_t zoneLines, std::int64_t byteBudget);

// Reads the model file once, as zqx2csv does, and computes everything the
// report shows. Throws zqxtool::CommandError when the file cannot be opened
// or read, or a table cannot be had.
ReportContent buildReportContent(const ReportSource& source);

}  // namespace zqxreport
