// SPDX-License-Identifier: MIT
// What a report shows, computed by the program's own extraction, zone
// averaging and statistics, so its numbers are those of the CSV files.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/run-config.h"
#include "model/model-inventory.h"
#include "report/series-downsampling.h"
#include "run/phase-hooks.h"
#include "stats/percentile-positions.h"
#include "zqxread/model-file.h"

namespace zqxreport {

// The mean and the twenty percentiles (5 %, 10 %, ..., 100 %) of one series,
// as SummaryStats.csv gives them.
struct PlaceStatistics {
  float mean = 0.0f;
  std::array<float, zqx2csv::PercentileCount> percentiles{};
};

// The series of a chart beyond those drawn as lines, summarised in every
// column: the lowest and the highest of their values there (every series),
// and the quartiles and the median of their means there (every series, or an
// even sample of BandSampleSeries of them). NaN in a column none has a finite
// value in.
struct DrawnBand {
  std::int64_t series = 0;   // summarised
  std::int64_t sampled = 0;  // whose column means give the quartiles
  std::vector<float> low, quartile1, median, quartile3, high;  // by column
};

struct VariableReport {
  std::int32_t number = 0;     // in the model file
  std::string name;            // without trailing blanks
  std::string description;     // without trailing blanks
  std::string csvName;         // the variable CSV file of a control file (empty without one)
  std::vector<DrawnSeries> segmentLines;  // the first selected segments, LinesPerChart at most
  std::vector<DrawnSeries> zoneLines;     // the first zones, LinesPerChart at most
  DrawnBand segmentBand;                  // the other segments, when there are more
  DrawnBand zoneBand;                     // the other zones
  std::vector<PlaceStatistics> segmentStatistics;  // of the first segments the page shows
  std::vector<PlaceStatistics> zoneStatistics;     // of the first zones the page shows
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
  std::int64_t selectedVariables = 0;        // selected; more than `variables` when the page shows the first only
  std::int32_t tableRows = INT32_MAX;        // at most, of each kind (segments, zones), in a statistics table
  std::int32_t spreadMarks = INT32_MAX;      // at most, of each kind, in a spread chart
  std::vector<VariableReport> variables;     // the sections of the page
};

// Where the selection comes from: a run configuration as zqx2csv would run it.
struct ReportSource {
  std::string modelPath;
  std::string controlPath;
  zqx2csv::RunConfig config;
};

// Lines of every time chart drawn at full width: columns of one pixel.
inline constexpr std::int32_t FullWidthColumns = 720;

// What a page holds at most, whatever the selection, so that it stays under
// about 16 MB and a browser draws it in seconds: the sections of the first
// MaxSections variables; in each time chart the lines of the first
// LinesPerChart segments or zones, the rest as one band; in the spread charts
// and the tables the first places of each kind, as many as the budgets below
// share among the sections.
inline constexpr std::int32_t MaxSections = 100;
inline constexpr std::int32_t LinesPerChart = 10;
inline constexpr std::int64_t BandSampleSeries = 2048;
inline constexpr std::int64_t PageTableRows = 8000;     // of each kind, over the page
inline constexpr std::int64_t PageSpreadMarks = 10000;  // of each kind, over the page
std::int32_t tableRowsPerSection(std::int64_t sections);
std::int32_t spreadMarksPerSection(std::int64_t sections);

// The columns of the time charts: a pixel each while the lines of the whole
// page take at most about `byteBudget` bytes, fewer and wider ones beyond, so
// a page of many long series stays light. A column of a segment line takes
// about 10 bytes of path data; one of a zone line about 38, with the exact
// values of its points. Never fewer than a 24th of the full width.
std::int32_t chartColumns(std::int64_t segmentLines, std::int64_t zoneLines, std::int64_t byteBudget);

// The inventory as a run takes it: the model file's counts and times, and the
// names of the variables the run uses only.
zqx2csv::ModelInventory runInventory(const zqx::ModelFile& file, const zqx2csv::RunConfig& config);

// A name field without its trailing blanks.
std::string trimmedName(std::string_view field);

// Opens the model file and runs `work` on it with the program's phases ending
// the command instead of the process: their error report is written to
// standard error and the read ends with zqxtool::CommandError, as does a file
// that cannot be opened or read.
void readRunModel(const std::string& modelPath,
                  const std::function<void(const zqx::ModelFile&, const zqx2csv::PhaseHooks&)>& work);

// Reads the model file as zqx2csv does, and computes everything the report
// shows. The series are read a batch at a time, each batch at most about
// 128 MiB of values (or one series, when that is more), so the report's
// memory stays bounded whatever the selection; a batch is one pass over the
// selected values of the file. Throws zqxtool::CommandError when the file
// cannot be opened or read, or a table cannot be had.
ReportContent buildReportContent(const ReportSource& source);

}  // namespace zqxreport
