// SPDX-License-Identifier: MIT
// The report's drawing pieces: down-sampling of long series, columns of
// times, HTML text of hostile bytes, and the page's one script.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "report/html-text.h"
#include "report/report-content.h"
#include "report/report-page.h"
#include "report/series-downsampling.h"
#include "report/sha256.h"

namespace {

using namespace zqxreport;

constexpr float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::bit_cast<float>(std::uint32_t{0x7FC00000u});

// A point as {column, value, step, starts a run}.
struct Expected {
  std::int32_t column;
  float value;
  // Counted from 1: the value at index i belongs to step i + 1.
  std::int32_t step;
  // True for the first point and for the first after a gap, so no line is drawn to it from the
  // point before.
  bool startsRun;
};

struct DownsamplingCase {
  const char* name;
  std::vector<std::int32_t> columns;  // of each step
  std::vector<float> values;
  std::vector<Expected> points;
  std::vector<InfinityMark> marks;
};

// A column gives its lowest and its highest value, in order of step. For 5, 1, 4, 9 in column 0
// that is 1 at step 2, then 9 at step 4; for 9, 5, 1 the high comes first. A gap splits a column
// into runs that give their own points, so 1, NaN, 2, 7 gives three points from one column.
TEST(ReportDownsampling, KeepsTheLowestAndHighestOfEachColumnInStepOrder) {
  // In the row of infinities, two +Inf in column 0 leave one mark, -Inf in column 1 leaves
  // another, and the finite 2 after them, at step 5, starts a new run.
  const DownsamplingCase cases[] = {
      {"no steps", {}, {}, {}, {}},
      {"one step", {0}, {2.5f}, {{0, 2.5f, 1, true}}, {}},
      {"one step per column", {0, 1, 2}, {1, 2, 3}, {{0, 1, 1, true}, {1, 2, 2, false}, {2, 3, 3, false}}, {}},
      {"low before high", {0, 0, 0, 0}, {5, 1, 4, 9}, {{0, 1, 2, true}, {0, 9, 4, false}}, {}},
      {"high before low", {0, 0, 0}, {9, 5, 1}, {{0, 9, 1, true}, {0, 1, 3, false}}, {}},
      {"a flat column gives its first step", {0, 0, 0, 1}, {3, 3, 3, 4}, {{0, 3, 1, true}, {1, 4, 4, false}}, {}},
      {"a single spike survives", {0, 0, 0, 0, 0, 1}, {1, 1, 1000, 1, 1, 1},
       {{0, 1, 1, true}, {0, 1000, 3, false}, {1, 1, 6, false}}, {}},
      {"NaN breaks the line inside a column", {0, 0, 0, 0}, {1, NaN, 2, 7},
       {{0, 1, 1, true}, {0, 2, 3, true}, {0, 7, 4, false}}, {}},
      {"a leading NaN", {0, 1}, {NaN, 4}, {{1, 4, 2, true}}, {}},
      {"all NaN", {0, 1, 2}, {NaN, NaN, NaN}, {}, {}},
      {"infinities are gaps and marks, once per column and sign", {0, 0, 0, 1, 1, 2}, {1, Inf, Inf, -Inf, 2, 3},
       {{0, 1, 1, true}, {1, 2, 5, true}, {2, 3, 6, false}}, {{0, true}, {1, false}}},
      {"negative zero and zero: the first of equals", {0, 0}, {-0.0f, 0.0f}, {{0, -0.0f, 1, true}}, {}},
      {"largest floats are drawn, not marked", {0, 1}, {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()},
       {{0, std::numeric_limits<float>::max(), 1, true}, {1, -std::numeric_limits<float>::max(), 2, false}}, {}},
  };
  for (const DownsamplingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DrawnSeries drawn = downsampleSeries(c.columns, c.values);
    ASSERT_EQ(drawn.points.size(), c.points.size());
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_EQ(drawn.points[i].column, c.points[i].column) << i;
      // Compared by bits because -0.0f == 0.0f is true: the case of the two zeros could not tell
      // which of them was kept.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(drawn.points[i].value), std::bit_cast<std::uint32_t>(c.points[i].value)) << i;
      EXPECT_EQ(drawn.points[i].step, c.points[i].step) << i;
      EXPECT_EQ(drawn.points[i].startsRun, c.points[i].startsRun) << i;
    }
    ASSERT_EQ(drawn.infinities.size(), c.marks.size());
    for (std::size_t i = 0; i < c.marks.size(); ++i) {
      EXPECT_EQ(drawn.infinities[i].column, c.marks[i].column);
      EXPECT_EQ(drawn.infinities[i].positive, c.marks[i].positive);
    }
  }
}

// The bound of two points per column rests on the series having no gaps, since a gap inside a
// column may add points. The two spikes lie so far outside the noise that they are the extremes
// whatever the generator gives.
TEST(ReportDownsampling, ALongSeriesGivesAtMostTwoPointsPerColumnAndKeepsItsExtremes) {
  constexpr std::int32_t Steps = 87'600;
  std::vector<double> times(Steps);
  std::vector<float> values(Steps);
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  for (std::int32_t i = 0; i < Steps; ++i) {
    times[static_cast<std::size_t>(i)] = i / 24.0;
    values[static_cast<std::size_t>(i)] = noise(random);
  }
  values[12'345] = 250.0f;   // one spike up
  values[70'001] = -180.0f;  // one down
  const TimeColumns columns(times.front(), times.back(), FullWidthColumns);
  const DrawnSeries drawn = downsampleSeries(columns.columnsOf(times), values);
  EXPECT_LE(drawn.points.size(), std::size_t{2} * FullWidthColumns);
  EXPECT_GE(drawn.points.size(), std::size_t{FullWidthColumns});
  for (std::size_t i = 1; i < drawn.points.size(); ++i) {
    EXPECT_LT(drawn.points[i - 1].step, drawn.points[i].step);
    EXPECT_LE(drawn.points[i - 1].column, drawn.points[i].column);
    EXPECT_FALSE(drawn.points[i].startsRun);
  }
  for (const LinePoint& point : drawn.points)
    EXPECT_EQ(point.value, values[static_cast<std::size_t>(point.step - 1)]);
  const auto [low, high] = std::minmax_element(drawn.points.begin(), drawn.points.end(),
                                               [](const LinePoint& a, const LinePoint& b) { return a.value < b.value; });
  EXPECT_EQ(high->value, 250.0f);
  EXPECT_EQ(high->step, 12'346);
  EXPECT_EQ(low->value, -180.0f);
  EXPECT_EQ(low->step, 70'002);
}

// The rule written plainly, one step at a time: a reference for series of any mix.
DrawnSeries plainDownsampling(const std::vector<std::int32_t>& columns, const std::vector<float>& values) {
  // Finite steps gather in an open group that holds one column's low and high; a change of column,
  // a non-finite value or the end of the series closes it.
  DrawnSeries drawn;
  bool open = false, runStarts = true;
  std::int32_t column = 0;
  LinePoint low, high;
  const auto flush = [&] {
    // Leaving early keeps runStarts as it is, so several gaps in a row still give one start of a
    // run after them.
    if (!open) return;
    // Equal steps mean that low and high are the same point, which the test on the steps below
    // then writes only once.
    const LinePoint& earlier = low.step <= high.step ? low : high;
    const LinePoint& later = low.step <= high.step ? high : low;
    drawn.points.push_back({column, earlier.value, earlier.step, runStarts});
    if (later.step != earlier.step) drawn.points.push_back({column, later.value, later.step, false});
    runStarts = false;
    open = false;
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto step = static_cast<std::int32_t>(i + 1);
    if (!std::isfinite(values[i])) {
      flush();
      runStarts = true;
      if (std::isinf(values[i])) {
        const bool positive = values[i] > 0;
        bool seen = false;
        // Looks back only over the marks at the end of the list that lie in this column. If the
        // columns move on, gain a mark there and come back, the same sign is marked again: +Inf in
        // columns 0, 1, 0 gives three marks.
        for (std::size_t k = drawn.infinities.size(); k > 0 && drawn.infinities[k - 1].column == columns[i]; --k)
          seen = seen || drawn.infinities[k - 1].positive == positive;
        if (!seen) drawn.infinities.push_back({columns[i], positive});
      }
      continue;
    }
    if (open && columns[i] != column) flush();
    if (!open) {
      open = true;
      column = columns[i];
      low = high = {column, values[i], step, false};
    }
    // Strict comparisons keep the first of equal values, with -0.0f and 0.0f counting as equal.
    // For 3, 3, 3 both low and high stay at step 1 and one point results.
    if (values[i] < low.value) low = {column, values[i], step, false};
    if (values[i] > high.value) high = {column, values[i], step, false};
  }
  flush();
  return drawn;
}

TEST(ReportDownsampling, AgreesWithThePlainRuleOnRandomMixesOfValues) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 400; ++trial) {
    const auto steps = static_cast<std::size_t>(random() % 300);
    std::vector<std::int32_t> columns(steps);
    std::vector<float> values(steps);
    std::int32_t column = 0;
    for (std::size_t i = 0; i < steps; ++i) {
      // Mostly forward, sometimes back (times out of order), values often equal.
      const auto move = random() % 10;
      column = move < 6 ? column : move < 9 ? column + 1 : std::max(0, column - 2);
      columns[i] = column;
      const auto kind = random() % 20;
      // Each special value has one chance in twenty. The others are whole numbers from -3 to 3, so
      // ties are common and 0.0f meets the -0.0f of kind 3.
      values[i] = kind == 0 ? NaN : kind == 1 ? Inf : kind == 2 ? -Inf : kind == 3 ? -0.0f
                                                                        : static_cast<float>(random() % 7) - 3.0f;
    }
    const DrawnSeries expected = plainDownsampling(columns, values);
    const DrawnSeries drawn = downsampleSeries(columns, values);
    ASSERT_EQ(drawn.points.size(), expected.points.size()) << "trial " << trial;
    for (std::size_t i = 0; i < drawn.points.size(); ++i) {
      EXPECT_EQ(drawn.points[i].column, expected.points[i].column) << trial << " " << i;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(drawn.points[i].value), std::bit_cast<std::uint32_t>(expected.points[i].value));
      EXPECT_EQ(drawn.points[i].step, expected.points[i].step) << trial << " " << i;
      EXPECT_EQ(drawn.points[i].startsRun, expected.points[i].startsRun) << trial << " " << i;
    }
    ASSERT_EQ(drawn.infinities.size(), expected.infinities.size()) << "trial " << trial;
    for (std::size_t i = 0; i < drawn.infinities.size(); ++i) {
      EXPECT_EQ(drawn.infinities[i].column, expected.infinities[i].column);
      EXPECT_EQ(drawn.infinities[i].positive, expected.infinities[i].positive);
    }
  }
}

// A column takes in its lower edge and not its upper: over 0..10 in 10 columns, 0.999 falls in 0
// and 1 in 1. The last time itself goes to column 9, since 10 would be outside the chart. Times
// before or after the range are held to the end columns, and NaN goes to 0.
TEST(ReportDownsampling, TimesFallInColumnsWithinTheChart) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A range of no length, one with a NaN or infinite ends, or a chart of no columns gives column
  // 0. A tiny range still divides evenly: 5e-301 of 1e-300 is half, so column 360 of 720.
  struct Case {
    double first, last;
    std::int32_t columns;
    double time;
    std::int32_t column;
  } cases[] = {
      {0, 10, 10, 0, 0},     {0, 10, 10, 0.999, 0},  {0, 10, 10, 1, 1},       {0, 10, 10, 9.99, 9},
      {0, 10, 10, 10, 9},    {0, 10, 10, -5, 0},     {0, 10, 10, 1e300, 9},   {0, 10, 10, nan, 0},
      {0, 10, 10, inf, 9},   {0, 10, 10, -inf, 0},   {5, 5, 10, 5, 0},        {0, nan, 10, 3, 0},
      {-inf, inf, 10, 0, 0}, {0, 10, 0, 7, 0},       {0, 1e-300, 720, 5e-301, 360},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeColumns(c.first, c.last, c.columns).column(c.time), c.column)
        << c.first << ".." << c.last << " / " << c.columns << " at " << c.time;
  }
}

TEST(ReportDownsampling, ManyLinesShareThePageBudgetInWiderColumns) {
  EXPECT_EQ(chartColumns(0, 0, 4'200'000), FullWidthColumns);
  EXPECT_EQ(chartColumns(15, 6, 4'200'000), FullWidthColumns);
  const std::int32_t wide = chartColumns(30 * 200, 30 * 50, 4'200'000);
  EXPECT_LT(wide, FullWidthColumns);
  // The 6000 and 1500 lines are the two products above. They weigh 60,000 + 57,000 = 117,000 per
  // column, so the budget of 4,200,000 leaves room for 35 columns at most.
  EXPECT_LE(wide * (10 * 6000 + 38 * 1500), 4'200'000);
  // The width stops at a 24th of the full one, even when the lines far exceed the budget. The
  // shift is done in 64 bits because 2^40 does not fit a 32-bit int.
  EXPECT_EQ(chartColumns(std::int64_t{1} << 40, 0, 4'200'000), FullWidthColumns / 24);
}

TEST(ReportHtmlText, ShowsEveryByteAsTextNeverAsMarkup) {
  // Markup characters turn into entities, the ampersand too, so text that already looks like an
  // entity shows as typed. Control bytes and bytes that are not valid UTF-8 turn into a backslash,
  // x and two hex digits, one by one. The inputs are std::string because the case with a NUL
  // inside needs its length given.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"DO", "DO"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
      {"a&b'c", "a&amp;b&#39;c"},
      {"&lt;", "&amp;lt;"},
      {std::string("T\0X", 3), "T\\x00X"},
      {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
      {"\x7F", "\\x7F"},
      {"\xC2\xB5g/L \xC2\xB0" "C", "\xC2\xB5g/L \xC2\xB0" "C"},  // valid two-byte sequences pass
      {"\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xC3", "\\xC3"},                             // cut sequence
      {"\xC3(", "\\xC3("},                           // lead byte without its continuation
      {"\xC0\xAF", "\\xC0\\xAF"},                    // overlong "/"
      {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},           // overlong three-byte
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
      {"\x80\xBF", "\\x80\\xBF"},                    // lone continuation bytes
      {"\xFF\xFE", "\\xFF\\xFE"},
  };
  for (const auto& c : cases) EXPECT_EQ(htmlText(c.in), c.out) << c.in;
}

TEST(ReportHtmlText, NumbersInTheirShortestExactText) {
  // Bits instead of literals fix the sign of a NaN and the exact float. The text is the shortest
  // that reads back as the same float: 0x3DCCCCCD is not exactly 0.1, yet "0.1" is enough to find
  // it again.
  const struct {
    std::uint32_t bits;
    const char* text;
  } cases[] = {{0x3F800000u, "1"},    {0x3DCCCCCDu, "0.1"},     {0x80000000u, "-0"},      {0x7F7FFFFFu, "3.4028235e+38"},
               {0x00000001u, "1e-45"}, {0x7FC00000u, "nan"},    {0xFFC00000u, "-nan"},    {0x7F800000u, "inf"},
               {0xFF800000u, "-inf"},  {0x4B3C614Eu, "12345678"}};
  for (const auto& c : cases) {
    std::string text;
    appendShortest(text, std::bit_cast<float>(c.bits));
    EXPECT_EQ(text, c.text) << std::hex << c.bits;
  }
}

// The first three hashes check sha256Base64 against known digests, so that the last line can rest
// on it. Under such a policy a browser runs an inline script only when the hash is that of the
// script's exact bytes.
TEST(ReportPage, SecurityPolicyNamesTheOneScriptByItsHash) {
  EXPECT_EQ(sha256Base64(""), "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
  EXPECT_EQ(sha256Base64("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
  // 56 bytes: the padding takes a second block.
  EXPECT_EQ(sha256Base64("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE=");
  EXPECT_EQ(pageScriptSource(), "'sha256-" + sha256Base64(pageScript()) + "'");
}

TEST(ReportPage, HostileNamesDescriptionsAndFileNamesStayText) {
  // Aimed at different surroundings: element text, a double-quoted attribute, the style element
  // and a single-quoted attribute.
  const std::string hostile[] = {"<script>alert(1)</script>", "\"><img src=x onerror=alert(2)>",
                                 "</style><script>alert(3)</script>", "'><svg onload=alert(4)>"};
  DrawnSeries line;
  line.points = {{0, 1.0f, 1, true}, {1, 2.0f, 2, false}};
  ReportContent content;
  content.modelPath = hostile[0] + ".zqx";
  content.controlPath = hostile[1];
  content.steps = 2;
  content.lastTime = 1.0;
  content.referenceDate = {2000, 1, 1, 0, 0, 0};
  content.segmentNumbers = {1};
  content.zoneSizes = {1};
  content.volumeVariable = 1;
  content.volumeName = hostile[3];
  content.columns = 2;
  VariableReport variable;
  variable.number = 2;
  variable.name = hostile[0];
  variable.description = hostile[1];
  variable.csvName = hostile[2];
  variable.segmentLines = {line};
  variable.zoneLines = {line};
  variable.segmentStatistics = {PlaceStatistics{}};
  variable.zoneStatistics = {PlaceStatistics{}};
  content.variables = {variable, variable};
  content.variables[1].name = hostile[3];

  const std::string page = renderReportPage(content, hostile[2]);
  // HTML tag names ignore case, so the search runs on a lower-case copy.
  std::string lower = page;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::size_t scripts = 0;
  for (std::size_t at = lower.find("<script"); at != std::string::npos; at = lower.find("<script", at + 1)) ++scripts;
  EXPECT_EQ(scripts, 1u);
  EXPECT_EQ(lower.find("<img"), std::string::npos);
  EXPECT_EQ(lower.find("<svg onload"), std::string::npos);
  EXPECT_EQ(lower.find("</style><script"), std::string::npos);
  // The texts must still be there in escaped form; a page that dropped them would pass the checks
  // above.
  for (const std::string& text : hostile) EXPECT_NE(page.find(htmlText(text)), std::string::npos) << text;
  // The script is the page's own, whole, right before the end.
  const std::size_t open = page.find("<script>");
  ASSERT_NE(open, std::string::npos);
  EXPECT_EQ(page.substr(open + 8, pageScript().size()), pageScript());
  EXPECT_NE(page.find(pageScriptSource()), std::string::npos);
}

// A name or description that begins with =, @ or - shows with an apostrophe in front, be it in a
// heading, a link or a paragraph. A hyphen further in, as in DO-2, changes nothing.
TEST(ReportPage, NamesASpreadsheetWouldRunAsFormulasShowWithTheirQuote) {
  ReportContent content;
  content.referenceDate = {2000, 1, 1, 0, 0, 0};
  content.segmentNumbers = {1};
  VariableReport variable;
  variable.number = 1;
  variable.segmentLines = {DrawnSeries{}};
  variable.segmentStatistics = {PlaceStatistics{}};
  content.variables = {variable, variable};
  content.variables[0].name = "=HYPERLINK(\"http://x\",\"go\")";
  content.variables[0].description = "@SUM(1+1)*cmd|' /C calc'!A0";
  content.variables[1].name = "DO-2";
  content.variables[1].description = "-dissolved oxygen";
  const std::string page = renderReportPage(content, "now");
  EXPECT_NE(page.find("<h2>" + htmlText("'=HYPERLINK(\"http://x\",\"go\")") + " <small>"), std::string::npos);
  EXPECT_NE(page.find(">" + htmlText("'=HYPERLINK(\"http://x\",\"go\")") + "</a>"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"desc\">" + htmlText("'@SUM(1+1)*cmd|' /C calc'!A0") + "</p>"), std::string::npos);
  EXPECT_NE(page.find("<h2>DO-2 <small>"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"desc\">" + htmlText("'-dissolved oxygen") + "</p>"), std::string::npos);
  EXPECT_EQ(page.find(">" + htmlText("=HYPERLINK")), std::string::npos);
}

}  // namespace
