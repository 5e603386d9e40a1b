// SPDX-License-Identifier: MIT
// zqx report against a real zqx2csv run: the zone averages drawn and the
// percentile marks, read back from the page's data attributes, are the
// numbers of the zone CSV files and SummaryStats.csv, field for field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/stats-run-fixture.h"
#include "report/report-content.h"
#include "records/formatted-output.h"
#include "records/output-item.h"
#include "records/record-layout.h"
#include "zqx/run-zqx.h"

namespace {

using namespace zqxtest;
using namespace zqxtest::stats;

// Volumes in variable 1, two quantities in 2 and 3, over 3000 steps, so the
// lines are down-sampled. Segment 3 has a NaN and segment 4 an infinity of
// variable 2; at step 50 the first zone's segments have no volume.
ModelFileSpec awkwardModel() {
  ModelFileSpec model = statisticsModel(12, 3, 3000);
  model.value = [](std::int32_t v, std::int32_t s, std::int32_t t) {
    // Segment 2 at step 8 has 100 + 20 + 1 = 121. Zero at step 50 for segments 1 to 3 takes all
    // the volume from zone 1, which awkwardControl makes of just these segments.
    if (v == 1) return t == 50 && s <= 3 ? 0.0f : 100.0f + 10.0f * static_cast<float>(s) + static_cast<float>(t % 7);
    if (v == 2 && s == 3 && t == 100) return std::nanf("");
    if (v == 2 && s == 4 && t == 200) return INFINITY;
    const float phase = static_cast<float>(t) / 97.0f + static_cast<float>(s);
    // Variable 2 lies between 15 and 25 except at step 1234, where 40 more makes a spike one step
    // long; variable 3 stays within 1/s of 8.
    return v == 2 ? 20.0f + 5.0f * std::sin(phase) + (t == 1234 ? 40.0f : 0.0f)
                  : 8.0f + std::cos(phase * 1.7f) / static_cast<float>(s);
  };
  model.times = stepTimes(3000, [](std::int32_t t) { return (t - 1) / 24.0; });
  return model;
}

ControlSpec awkwardControl(bool percentiles) {
  ControlSpec control;
  control.variables = {2, 3};
  control.volumeVariable = 1;
  control.segments = {1, 3, 4, 7};
  // Zone 2 lists segment 4 twice, so a repeated segment is covered as well; the report must treat
  // it as the run does.
  control.zones = {{1, 2, 3}, {4, 4, 5}, {9, 10}};
  control.csvNames = {"quantity.csv", "other.csv"};
  control.percentiles = percentiles;
  return control;
}

// One place's percentile mark. The numbers stay in the page's own text, so pages compare exactly
// and nan equals nan, which floats would not allow.
struct Mark {
  std::string kind;
  int place = 0;
  std::string mean, p5, p25, p50, p75, p95;
  bool operator==(const Mark&) const = default;
};

struct ZoneLine {
  std::vector<int> steps;
  std::vector<std::string> values;
  bool operator==(const ZoneLine&) const = default;
};

// What a page holds, section (variable) by section.
struct PageNumbers {
  std::vector<std::vector<ZoneLine>> zoneLines;
  std::vector<std::vector<Mark>> marks;
  bool operator==(const PageNumbers&) const = default;
};

std::vector<std::string> split(const std::string& text, char separator) {
  // Empty parts are kept: "a,,b" gives three parts and an empty text gives one empty part, so a
  // field keeps its index in a record.
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// The value of attribute `name` in the tag that starts at `tag` (empty when absent).
std::string attribute(const std::string& page, std::size_t tag, const std::string& name) {
  const std::size_t close = page.find('>', tag);
  // The blank before the name and the equals sign and quote after it make the match whole: data-p5
  // does not find data-p50. A match beyond the end of this tag belongs to a later one and counts
  // as absent.
  const std::size_t at = page.find(" " + name + "=\"", tag);
  if (at == std::string::npos || at > close) return {};
  const std::size_t start = at + name.size() + 3;
  return page.substr(start, page.find('"', start) - start);
}

PageNumbers readPage(const std::string& page) {
  PageNumbers numbers;
  std::size_t at = page.find("<section ");
  while (at != std::string::npos) {
    const std::size_t next = page.find("<section ", at + 1);
    const std::size_t end = next == std::string::npos ? page.size() : next;
    std::vector<ZoneLine> zoneLines;
    // A failed find gives npos, the largest size_t, which is not below end, so one test stops the
    // loop both at the next section and at the end of the page.
    for (std::size_t tag = page.find("<path class=\"ln ", at); tag < end; tag = page.find("<path class=\"ln ", tag + 1)) {
      const std::string steps = attribute(page, tag, "data-s");
      // A path with no data-s, or an empty one, has no steps to compare and is passed over; split
      // would turn it into a single step 0.
      if (steps.empty()) continue;
      ZoneLine line;
      for (const std::string& step : split(steps, ' ')) line.steps.push_back(std::atoi(step.c_str()));
      line.values = split(attribute(page, tag, "data-v"), ' ');
      zoneLines.push_back(line);
    }
    std::vector<Mark> marks;
    for (std::size_t tag = page.find("<g class=\"pm\"", at); tag < end; tag = page.find("<g class=\"pm\"", tag + 1)) {
      marks.push_back({attribute(page, tag, "data-kind"), std::atoi(attribute(page, tag, "data-place").c_str()),
                       attribute(page, tag, "data-mean"), attribute(page, tag, "data-p5"),
                       attribute(page, tag, "data-p25"), attribute(page, tag, "data-p50"),
                       attribute(page, tag, "data-p75"), attribute(page, tag, "data-p95")});
    }
    // Added even when empty, so that index v stays the page's section v.
    numbers.zoneLines.push_back(zoneLines);
    numbers.marks.push_back(marks);
    at = next;
  }
  return numbers;
}

// The field the run writes for the value the page gives in its shortest text.
std::string field(const char* layoutText, const std::string& shortest) {
  // Turns the page's text back into the float and formats it with the run's own formatter.
  // Comparing the results then compares rounded text, blanks included.
  float value = 0.0f;
  if (shortest == "nan" || shortest == "-nan") {
    // copysign sets the NaN's sign outright, so that nan and -nan reach the formatter as different
    // values.
    value = std::copysign(std::nanf(""), shortest[0] == '-' ? -1.0f : 1.0f);
  } else {
    value = std::strtof(shortest.c_str(), nullptr);
  }
  const zqx2csv::RecordLayout layout = zqx2csv::RecordLayout::parse(layoutText);
  // The width is read from the two characters after the F: "(F15.5)" has 1 and 5 there, giving 15.
  // Anything else gets 10, which is right for the "(F10.5)" used here; a layout of a third width
  // needs a change to this line.
  std::string text(layoutText[2] == '1' && layoutText[3] == '5' ? 15 : 10, ' ');
  zqx2csv::formatToText(text, layout, zqx2csv::OutputItem(value));
  return text;
}

// The lines of a CSV file, without their CR LF.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result = split(text, '\n');
  for (std::string& line : result)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  return result;
}

// The rows of a SummaryStats.csv block: the lines after its title (written
// after a blank) and header, to the blank separator.
std::vector<std::vector<std::string>> block(const std::vector<std::string>& summary, const std::string& title) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = 0; i < summary.size(); ++i) {
    // The rest of the line after its blanks must equal the title, so "Mean" does not match "Zone
    // Mean".
    if (summary[i].find_first_not_of(' ') == std::string::npos || summary[i].substr(summary[i].find_first_not_of(' ')) != title) continue;
    for (std::size_t k = i + 2; k < summary.size() && summary[k].find_first_not_of(' ') != std::string::npos; ++k)
      rows.push_back(split(summary[k], ','));
  }
  return rows;
}

// The run writes the CSV files, the report then makes its page in the same directory, and the
// page's numbers are formatted as the run would write them and compared as text.
TEST(ReportNumbers, ZoneAveragesAndPercentileMarksAreThoseOfTheRunsFiles) {
  TempDir dir;
  const ProgramResult run = runStatistics(dir, awkwardModel(), awkwardControl(true));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const ProgramResult report = runZqx(dir, {"report", "-o", "report.html"});
  ASSERT_EQ(report.exitStatus, 0) << report.err;
  const PageNumbers page = readPage(readFile(dir / "report.html"));
  ASSERT_EQ(page.marks.size(), 2u);

  const std::vector<std::string> summary = lines(readFile(dir / "SummaryStats.csv"));
  const auto means = block(summary, "Mean");
  const auto percentiles = block(summary, "Percentiles");
  const auto zoneMeans = block(summary, "Zone Mean");
  const auto zonePercentiles = block(summary, "Zone Percentiles");
  // The sizes follow from the selection: 4 segments and 3 zones have one mean row each, with both
  // variables in it, while percentiles take a row per variable and place, 2 * 4 = 8 and 2 * 3 = 6.
  ASSERT_EQ(means.size(), 4u);
  ASSERT_EQ(zoneMeans.size(), 3u);
  ASSERT_EQ(percentiles.size(), 8u);
  ASSERT_EQ(zonePercentiles.size(), 6u);

  const std::string zoneFiles[] = {"Zone-quantity.csv", "Zone-other.csv"};
  for (std::size_t v = 0; v < 2; ++v) {
    SCOPED_TRACE("variable " + std::to_string(v + 1));
    // Zone averages: every drawn point is the zone file's value at its step.
    const std::vector<std::string> zoneFile = lines(readFile(dir / zoneFiles[v]));
    ASSERT_EQ(page.zoneLines[v].size(), 3u);
    for (std::size_t z = 0; z < 3; ++z) {
      const ZoneLine& line = page.zoneLines[v][z];
      ASSERT_EQ(line.steps.size(), line.values.size());
      EXPECT_GT(line.steps.size(), 700u);    // down-sampled: up to two points per column
      EXPECT_LE(line.steps.size(), 1440u);
      for (std::size_t i = 0; i < line.steps.size(); ++i) {
        const std::vector<std::string> record = split(zoneFile[static_cast<std::size_t>(line.steps[i])], ',');
        ASSERT_EQ(field("(F15.5)", line.values[i]), record[z + 1]) << "zone " << z + 1 << " step " << line.steps[i];
      }
    }
    // The first zone has no volume at step 50: its average is NaN there and not drawn.
    EXPECT_NE(split(zoneFile[50], ',')[1].find("NaN"), std::string::npos);
    for (const int step : page.zoneLines[v][0].steps) EXPECT_NE(step, 50);

    // Percentile marks and means: the summary's rows, segments then zones.
    const std::vector<Mark>& marks = page.marks[v];
    ASSERT_EQ(marks.size(), 7u);
    for (std::size_t p = 0; p < 7; ++p) {
      const bool zone = p >= 4;
      const std::size_t row = zone ? p - 4 : p;
      const auto& meanRow = zone ? zoneMeans[row] : means[row];
      // Percentile rows run through the places of one variable before the next: zone 3 of the
      // second variable is row 1 * 3 + 2 = 5, the last of six.
      const auto& percentileRow = zone ? zonePercentiles[v * 3 + row] : percentiles[v * 4 + row];
      const Mark& mark = marks[p];
      EXPECT_EQ(mark.kind, zone ? "zone" : "segment");
      EXPECT_EQ(mark.place, std::atoi(meanRow[0].c_str()));
      EXPECT_EQ(field("(F15.5)", mark.mean), meanRow[v + 1]) << "place " << p;
      const std::pair<const std::string*, int> columns[] = {{&mark.p5, 1}, {&mark.p25, 5}, {&mark.p50, 10},
                                                            {&mark.p75, 15}, {&mark.p95, 19}};
      // The numbers paired with the fields count in fives. Two fields come before the percentiles,
      // so the 5th percentile is field 2 and the 95th field 20.
      for (const auto& [value, percentile] : columns)
        EXPECT_EQ(field("(F10.5)", *value), percentileRow[static_cast<std::size_t>(percentile + 1)])
            << "place " << p << " percentile " << 5 * percentile;
    }
  }
}

// Counts of a substring from `from` up to `to`.
std::size_t occurrences(const std::string& page, const std::string& text, std::size_t from = 0,
                        std::size_t to = std::string::npos) {
  std::size_t count = 0;
  for (std::size_t at = page.find(text, from); at != std::string::npos && at < to; at = page.find(text, at + 1)) ++count;
  return count;
}

// A selection far wider than a page can draw: ten lines a chart and the rest
// as a band whose edges and quartiles are those of the other series, the
// spread chart and the table of the first places only (with their exact
// numbers), and the first 100 variables' sections; what is left out is said.
TEST(ReportNumbers, AWideSelectionIsTenLinesABandAndTheFirstPlacesOfBoundedTables) {
  TempDir dir;
  ModelFileSpec model = statisticsModel(620, 2, 30);
  model.value = [](std::int32_t v, std::int32_t s, std::int32_t t) {
    if (v == 1) return 1000.0f + static_cast<float>(s);
    // Segment 300 lies in the band, not among the ten lines, so at step 7 the band has 609 values
    // instead of 610.
    if (s == 300 && t == 7) return std::nanf("");
    // Whole numbers and quarters of this size are exact in a float, so the band can be compared
    // for equality. 37 and 101 share no factor, so 101 segments in a row take each remainder once:
    // at step 1 the band runs from 0.25 to 100.25. Segment 11 there has 418 % 101 = 14, so 14.25.
    return static_cast<float>((s * 37 + t * 11) % 101) + 0.25f * static_cast<float>(t);
  };
  ControlSpec control;
  control.variables = {2};
  control.volumeVariable = 1;
  for (std::int32_t s = 1; s <= 620; ++s) control.segments.push_back(s);
  // Zone 1 is 1, 2, 3, zone 2 is 6, 7, 8 and zone 12 is 56, 57, 58. Twelve zones leave two beyond
  // the ten lines.
  for (std::int32_t z = 0; z < 12; ++z) control.zones.push_back({5 * z + 1, 5 * z + 2, 5 * z + 3});
  control.percentiles = true;
  const ProgramResult run = runStatistics(dir, model, control);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  ASSERT_EQ(runZqx(dir, {"report", "-o", "report.html"}).exitStatus, 0);
  const std::string page = readFile(dir / "report.html");

  const std::size_t zonesChart = page.find("id=\"v1-zones\"");
  ASSERT_NE(zonesChart, std::string::npos);
  EXPECT_EQ(occurrences(page, "<path class=\"ln ", 0, zonesChart), 10u);
  EXPECT_EQ(occurrences(page, "<path class=\"ln ", zonesChart), 10u);
  EXPECT_EQ(occurrences(page, "data-line=\"band\" d=", 0, zonesChart), 3u);
  EXPECT_NE(page.find("Segments beyond the first 10: 610 series, lowest to highest"), std::string::npos);
  EXPECT_NE(page.find("Zones 11-12: 2 series"), std::string::npos);
  EXPECT_EQ(occurrences(page, "<g class=\"pm\" data-kind=\"segment\""), 100u);
  EXPECT_EQ(occurrences(page, "<g class=\"pm\" data-kind=\"zone\""), 12u);
  EXPECT_EQ(occurrences(page, "<tr><th>Segment "), 500u);
  EXPECT_EQ(occurrences(page, "<tr><th>Zone "), 12u);
  EXPECT_NE(page.find("The chart shows the first 100 of 620 segments and the first 12 of 12 zones"), std::string::npos);
  EXPECT_NE(page.find("The table holds the first 500 of 620 segments and the first 12 of 12 zones"), std::string::npos);

  // The marks shown are the summary's numbers.
  const std::vector<std::string> summary = lines(readFile(dir / "SummaryStats.csv"));
  const auto means = block(summary, "Mean");
  ASSERT_EQ(means.size(), 620u);
  const PageNumbers numbers = readPage(page);
  ASSERT_EQ(numbers.marks.size(), 1u);
  for (const std::size_t p : {0u, 9u, 10u, 99u}) EXPECT_EQ(field("(F15.5)", numbers.marks[0][p].mean), means[p][1]) << p;

  // The band, column by column (a step each): the lowest and highest of
  // segments 11 to 620, and the quartiles of their values.
  zqxreport::ReportSource source;
  // The band's numbers are taken from the report's content, built here from the same model and
  // segments, rather than read out of the drawn paths.
  source.modelPath = (dir / "model.zqx").string();
  source.config.variableIndices = {2};
  source.config.segmentNumbers = control.segments;
  source.config.percentilesWanted = true;
  const zqxreport::ReportContent content = zqxreport::buildReportContent(source);
  ASSERT_EQ(content.variables.size(), 1u);
  const zqxreport::DrawnBand& band = content.variables[0].segmentBand;
  EXPECT_EQ(band.series, 610);
  EXPECT_EQ(band.sampled, 610);
  const zqxreport::TimeColumns columns(content.firstTime, content.lastTime, content.columns);
  for (std::int32_t t = 1; t <= static_cast<std::int32_t>(model.times.size()); ++t) {
    std::vector<float> values;
    // NaN is left out, as the band does; it would also break the order that sort relies on.
    for (std::int32_t s = 11; s <= 620; ++s)
      if (!std::isnan(model.value(2, s, t))) values.push_back(model.value(2, s, t));
    std::sort(values.begin(), values.end());
    const auto k = static_cast<std::size_t>(columns.column(model.times[static_cast<std::size_t>(t - 1)]));
    SCOPED_TRACE("step " + std::to_string(t));
    EXPECT_EQ(band.low[k], values.front());
    EXPECT_EQ(band.high[k], values.back());
    // A quartile is the value of nearest rank, not one in between: for 610 values 0.25 * 609 + 0.5
    // = 152.75 gives index 152. The median takes index 305, or 304 among the 609 values of step 7.
    EXPECT_EQ(band.quartile1[k], values[static_cast<std::size_t>(0.25 * static_cast<double>(values.size() - 1) + 0.5)]);
    EXPECT_EQ(band.median[k], values[static_cast<std::size_t>(0.5 * static_cast<double>(values.size() - 1) + 0.5)]);
  }
  EXPECT_EQ(content.variables[0].segmentLines.size(), 10u);
  EXPECT_EQ(content.variables[0].segmentStatistics.size(), 500u);

  // 105 variables: the sections of the first 100, and a note.
  TempDir many;
  ModelFileSpec wide = statisticsModel(3, 105, 4);
  wide.value = [](std::int32_t v, std::int32_t s, std::int32_t t) { return static_cast<float>(v + s + t); };
  writeModelFile(many / "model.zqx", wide);
  const ProgramResult report = runZqx(many, {"report", "model.zqx", "-v", "1-105", "-s", "1-3", "-o", "many.html"});
  ASSERT_EQ(report.exitStatus, 0) << report.err;
  const std::string manyPage = readFile(many / "many.html");
  EXPECT_EQ(occurrences(manyPage, "<section id="), 100u);
  EXPECT_NE(manyPage.find("The page shows the first 100 of the 105 selected variables"), std::string::npos);
}

TEST(ReportNumbers, PercentilesWithoutTheRunAskingAndTheSameSelectionFromOptions) {
  TempDir asked, notAsked;
  ASSERT_EQ(runStatistics(asked, awkwardModel(), awkwardControl(true)).exitStatus, 0);
  ASSERT_EQ(runStatistics(notAsked, awkwardModel(), awkwardControl(false)).exitStatus, 0);
  ASSERT_EQ(runZqx(asked, {"report"}).exitStatus, 0);
  const ProgramResult withoutPercentiles = runZqx(notAsked, {"report", "ZQX2CSV.CTL", "-o", "page.html"});
  ASSERT_EQ(withoutPercentiles.exitStatus, 0) << withoutPercentiles.err;
  // Names and numbers mix in -v, ranges and single numbers in -s, and a slash parts the zones;
  // together they spell awkwardControl's selection, segment 4 twice in zone 2 included.
  const ProgramResult fromOptions = runZqx(asked, {"report", "model.zqx", "-v", "VAR2,3", "-s", "1,3-4,7", "-z",
                                                "1-3/4,4,5/9,10", "--volume", "VAR1", "-o", "options.html"});
  ASSERT_EQ(fromOptions.exitStatus, 0) << fromOptions.err;

  const PageNumbers reference = readPage(readFile(asked / "report.html"));
  // Two empty pages would also be equal, so the reference is checked for its marks first.
  ASSERT_EQ(reference.marks.size(), 2u);
  ASSERT_EQ(reference.marks[0].size(), 7u);
  EXPECT_EQ(readPage(readFile(notAsked / "page.html")), reference);
  EXPECT_EQ(readPage(readFile(asked / "options.html")), reference);
}

TEST(ReportNumbers, TheModelAndTheControlFileAreNeverReplacedByThePage) {
  TempDir dir;
  ASSERT_EQ(runStatistics(dir, awkwardModel(), awkwardControl(true)).exitStatus, 0);
  const std::string model = readFile(dir / "model.zqx");
  const std::string control = readFile(dir / "ZQX2CSV.CTL");
  // The output names the model, then the control file spelled with ./ so that comparing the names
  // as text would not find it, then the model again with the selection given by options.
  const std::vector<std::vector<std::string>> commands = {
      {"report", "-o", "model.zqx"},
      {"report", "-o", "./ZQX2CSV.CTL"},
      {"report", "model.zqx", "-v", "2", "-s", "1", "-o", "model.zqx"},
  };
  for (const auto& command : commands) {
    const ProgramResult result = runZqx(dir, command);
    EXPECT_EQ(result.exitStatus, 1) << command.back();
    EXPECT_NE(result.err.find("name another with -o"), std::string::npos) << result.err;
  }
  // Read back after the refusals, because a file opened for writing could be emptied before the
  // error is reported.
  EXPECT_EQ(readFile(dir / "model.zqx"), model);
  EXPECT_EQ(readFile(dir / "ZQX2CSV.CTL"), control);
}

TEST(ReportNumbers, CheckAndReportStopAtTheSameLineOfABadControlFile) {
  TempDir dir;
  ASSERT_EQ(runStatistics(dir, awkwardModel(), awkwardControl(true)).exitStatus, 0);
  std::string control = readFile(dir / "ZQX2CSV.CTL");
  // The line breaks in the search make 7 a whole line, so a 7 inside another line is not hit. They
  // are put back with it, which keeps the line numbers. The 5 characters are the 7 and two CR LF
  // pairs.
  control.replace(control.find("\r\n7\r\n"), 5, "\r\nseven\r\n");
  writeFile(dir / "bad.ctl", control);
  const ProgramResult check = runZqx(dir, {"check", "bad.ctl"});
  const ProgramResult report = runZqx(dir, {"report", "bad.ctl", "-o", "bad.html"});
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_EQ(report.exitStatus, 1);
  // check writes its finding to standard output with the file and line first, so the part before
  // the first colon and blank is the place that the report must name on standard error.
  const std::string where = check.out.substr(0, check.out.find(": "));
  EXPECT_EQ(where, "bad.ctl:16");  // the segment 7, written "seven"
  EXPECT_NE(report.err.find(where + ": text where a number belongs"), std::string::npos) << report.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.html"));
}

}  // namespace
