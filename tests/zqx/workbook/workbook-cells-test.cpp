// SPDX-License-Identifier: MIT
// What the fields of a run's CSV files become in cells, text as XML that
// readers take back unchanged and never as a formula, sheet names, and the
// refusal of sheets beyond a spreadsheet's limits.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "command-line.h"
#include "workbook/run-inputs.h"
#include "workbook/series-records.h"
#include "workbook/sheet-xml.h"
#include "workbook/workbook-writer.h"
#include "workbook/xml-text.h"

namespace zqxworkbook {
namespace {

// A field is sorted by its text alone, and a number comes back as the same digits without the
// padding, not as a converted value. That keeps the digits as the file has them: -.12345 stays
// without its zero here.
TEST(WorkbookCells, FieldsOfTheCsvFiles) {
  struct Case {
    std::string field;
    FieldKind kind;
    std::string number;  // for Number: the text the cell holds
  };
  // The cases draw the line between kinds. A point needs digits after it but not before, an
  // exponent is not taken, and a lone sign or a blank field is Malformed. Letter case counts,
  // since NaN is known and nan is not. A field of asterisks, which Fortran writes when a value
  // does not fit, is NotANumber.
  const Case cases[] = {
      {"       15.95432", FieldKind::Number, "15.95432"},
      {"       -0.50000", FieldKind::Number, "-0.50000"},
      {"   123456.80000", FieldKind::Number, "123456.80000"},
      {"   -.12345", FieldKind::Number, "-.12345"},
      {"            NaN", FieldKind::NotANumber, ""},
      {"           -NaN", FieldKind::NotANumber, ""},
      {"***************", FieldKind::NotANumber, ""},
      {"            INF", FieldKind::Infinity, ""},
      {"           -INF", FieldKind::Infinity, ""},
      {"               ", FieldKind::Malformed, ""},
      {"      12x456.12", FieldKind::Malformed, ""},
      {"     1.5e3", FieldKind::Malformed, ""},
      {"  =1+2", FieldKind::Malformed, ""},
      {"     -", FieldKind::Malformed, ""},
      {"   1.", FieldKind::Malformed, ""},
      {"  nan", FieldKind::Malformed, ""},
  };
  for (const Case& c : cases) {
    std::string_view number;
    EXPECT_EQ(classifyField(c.field, number), c.kind) << c.field;
    // The text is compared for numbers only; for the other kinds the test does not rely on what
    // the view holds.
    if (c.kind == FieldKind::Number) {
      EXPECT_EQ(number, c.number) << c.field;
    }
  }
}

// A serial counts days, with the clock as a fraction of a day: 06:00:00 adds 6/24, or 0.25. Text
// that is no valid date, or is too early, gives no serial.
TEST(WorkbookCells, RecordDatesAsSerials) {
  struct Case {
    std::string text;
    std::optional<double> serial;
  };
  // 29 February 2000 is 59 days after 1 January, hence 36526 + 59 = 36585. 1 March 1900 is 61
  // although it was the year's 60th day, because spreadsheets count a 29 February 1900 that did
  // not exist.
  const Case cases[] = {
      {"01/01/2000 00:00:00", 36526.0},
      {"01/01/2000 06:00:00", 36526.25},
      {"02/29/2000 23:59:59", 36585.0 + 86399.0 / 86400.0},
      {"03/01/1900 00:00:00", 61.0},             // the first day every spreadsheet dates alike
      {"02/28/1900 00:00:00", std::nullopt},     // before it: text
      {"12/31/9999 00:00:00", 2958465.0},
      {"01/01/  99 00:00:00", std::nullopt},     // a year before 1900
      {"01/01/**** 00:00:00", std::nullopt},
      {"01/01/2000 24:00:00", 36527.0},          // the clock's single precision reaches the next midnight
      {"02/30/2000 00:00:00", std::nullopt},
      {"01/01/2000 00:60:00", std::nullopt},
      {"01/01/2000T00:00:00", std::nullopt},
  };
  // The comparison is exact, fraction included, and an empty optional equals only another empty
  // one.
  for (const Case& c : cases) EXPECT_EQ(dateSerial(c.text), c.serial) << c.text;
}

TEST(WorkbookCells, RecordsSplitOnlyWhereTheirLayoutPutsCommasAndLineEnds) {
  // Three segments, one to a line past the first two, as a layout of two per line would write them.
  const RecordShape shape{19, 15, 2, 3};
  // The record has 72 bytes: 19 of lead and its comma, three fields of 15 with a comma each, and
  // two line ends of two bytes.
  const std::string record =
      "01/02/2000 03:00:00,       15.95432,            NaN,\r\n            INF,\r\n";
  ASSERT_EQ(static_cast<std::int64_t>(record.size()), shape.bytes());
  std::string_view lead;
  std::vector<std::string> values;
  EXPECT_TRUE(splitRecord(record, shape, lead, [&](std::int64_t, std::string_view field) { values.emplace_back(field); }));
  EXPECT_EQ(lead, "01/02/2000 03:00:00");
  EXPECT_EQ(values, (std::vector<std::string>{"       15.95432", "            NaN", "            INF"}));
  // These offsets hold the lead's comma (19), the commas after the three fields (35, 51, 69) and
  // the first carriage return (52). A blank in any of them must make the split fail.
  for (std::size_t at : {19u, 35u, 51u, 52u, 69u}) {
    std::string broken = record;
    broken[at] = ' ';
    EXPECT_FALSE(splitRecord(broken, shape, lead, [](std::int64_t, std::string_view) {})) << at;
  }
  // Without its first character the record is 71 bytes long, one short of its shape.
  EXPECT_FALSE(splitRecord(record.substr(1), shape, lead, [](std::int64_t, std::string_view) {}));
  EXPECT_EQ(variableRecordShape(0).bytes(), 22);     // date, clock, comma, CR LF
  // The 4 is two line ends: 201 values do not fit on one line of a variable's record.
  EXPECT_EQ(variableRecordShape(201).bytes(), 20 + 201 * 16 + 4);
  EXPECT_EQ(zoneRecordShape(101).bytes(), 16 + 101 * 16 + 4);
  // The name's 30 characters and a comma make 31, and three numbers of five characters with a
  // comma each make 18.
  EXPECT_EQ(headerShape(3).bytes(), 31 + 18 + 2);
}

TEST(WorkbookCells, TextIsXmlThatReadsBackAsTheSameCharacters) {
  struct Case {
    std::string text, xml;
  };
  // A carriage return is written as a reference because an XML parser turns a bare one into a line
  // feed. Characters that XML forbids, and each byte of a bad UTF-8 sequence, become U+FFFD, so an
  // encoded surrogate gives three. Spreadsheets read _x0041_ as an escape for A, so its first
  // underscore is itself escaped; _x12_ lacks the four digits and stays.
  const Case cases[] = {
      {"a<b&c>\"d'", "a&lt;b&amp;c&gt;&quot;d'"},
      {"tab\there\nline", "tab\there\nline"},
      {"cr\r", "cr&#13;"},
      {std::string("nul\0x", 5), "nul\xEF\xBF\xBDx"},
      {"bell\x07", "bell\xEF\xBF\xBD"},
      {"_x0041_ and _x12_", "_x005F_x0041_ and _x12_"},
      {"caf\xC3\xA9 \xE6\xB0\xB4", "caf\xC3\xA9 \xE6\xB0\xB4"},
      {"bad \xC3 and \xED\xA0\x80 and \xEF\xBF\xBE", "bad \xEF\xBF\xBD and \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD and \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    std::string out;
    appendXmlText(out, c.text);
    EXPECT_EQ(out, c.xml) << c.text;
  }
}

// What counts is the first character: an equals sign, plus, minus, at sign, tab or carriage return
// selects style 3, or style 5 when the second argument is true.
TEST(WorkbookCells, TextThatReadsAsAFormulaGetsTheQuotedStyle) {
  const std::vector<std::string> columns = columnNames(2);
  for (const std::string text : {"=SUM(A1)", "+1", "-2", "@x", "\tx", "\rx"}) {
    std::string out;
    {
      // The inner block matters: the row is closed when the writer is destroyed, so out is
      // complete only after it.
      RowWriter row(out, columns, 1);
      row.text(text);
      row.text(text, true);
    }
    EXPECT_NE(out.find("<c s=\"3\" t=\"inlineStr\">"), std::string::npos) << out;
    EXPECT_NE(out.find("<c s=\"5\" t=\"inlineStr\">"), std::string::npos) << out;
  }
  // A space before the equals sign, a minus further in and an empty text do not call for the
  // quoted style.
  for (const std::string text : {"TEMPERATURE", " =x", "1-2", ""}) {
    std::string out;
    {
      RowWriter row(out, columns, 1);
      row.text(text);
    }
    EXPECT_EQ(out.find(" s=\"3\""), std::string::npos) << out;
  }
  std::string out;
  {
    RowWriter row(out, columns, 7);
    // Skipping writes no cell but moves on a column, so the number lands in B7. It also gains a
    // leading zero, .5 becoming 0.5.
    row.skip();
    row.number(".5", CellStyle::Decimal);
  }
  EXPECT_EQ(out, "<row r=\"7\"><c r=\"B7\" s=\"2\"><v>0.5</v></c></row>");
}

TEST(WorkbookCells, ColumnLetters) {
  // Indices start at 0 and the letters have no zero digit: after Z (25) comes AA (26), and after
  // ZZ (701) comes AAA. XFD is the last of a sheet's 16,384 columns.
  const std::pair<std::int64_t, std::string> cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
  for (const auto& [index, letters] : cases) {
    std::string out;
    appendColumnName(out, index);
    EXPECT_EQ(out, letters);
  }
}

TEST(WorkbookSheets, NamesASheetCanHold) {
  // Forbidden characters and bad bytes become underscores, and spaces and apostrophes at the ends
  // go. The limit of 31 counts characters, not bytes: two Chinese characters of three bytes each
  // leave room for 29 more.
  const std::pair<std::string, std::string> cases[] = {
      {"TEMPERATURE", "TEMPERATURE"},
      {"a/b\\c:d*e?f[g]h", "a_b_c_d_e_f_g_h"},
      {"  'quoted'  ", "quoted"},
      {"_x0041_", "-x0041_"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
      {"\xE6\xB0\xB4\xE8\xB3\xAA" + std::string(30, 'x'), "\xE6\xB0\xB4\xE8\xB3\xAA" + std::string(29, 'x')},
      {"bad\xFF", "bad_"},
  };
  for (const auto& [text, name] : cases) EXPECT_EQ(sheetNameOf(text), name) << text;

  RunDescription run;
  // Names clash regardless of case, so do after DO becomes "do (2)". The workbook's own Run and
  // Mean keep their names even against variables, History is a name spreadsheets reserve, and a
  // variable without a name is called by its position, here 5.
  for (const std::string name : {"DO", "do", "Mean", "Run", "", "History"}) {
    RunVariable variable;
    variable.name = name;
    run.variables.push_back(variable);
  }
  run.zones = 1;
  const std::vector<std::string> names = sheetNames(run);
  const std::vector<std::string> expected{"Run", "DO", "do (2)", "Mean (2)", "Run (2)", "Variable 5", "History (2)",
                                          "Zones DO", "Zones do (2)", "Zones Mean", "Zones Run", "Zones 5", "Zones History",
                                          "Mean", "Zone Mean"};
  EXPECT_EQ(names, expected);
}

TEST(WorkbookSheets, ARunBeyondASheetsLimitsIsRefusedSayingWhich) {
  // Segments and variables matter here by their number only, so their contents are fillers.
  const auto runOf = [](std::int32_t steps, std::int32_t segments, std::int32_t variables, std::int32_t zones, bool percentiles) {
    RunDescription run;
    run.modelPath = "model.zqx";
    run.steps = steps;
    run.segments.assign(static_cast<std::size_t>(segments), 1);
    run.variables.resize(static_cast<std::size_t>(variables));
    run.zones = zones;
    run.percentiles = percentiles;
    return run;
  };
  struct Case {
    RunDescription run;
    const char* message;  // empty: accepted
  };
  // A sheet holds 1,048,576 rows and 16,384 columns, and the largest run accepted leaves one of
  // each for headings. 1,000 segments by 1,049 variables make 1,049,000 percentile rows, too many
  // for a sheet; the same run without percentiles is accepted.
  const Case cases[] = {
      {runOf(1048575, 16383, 1, 16383, true), ""},
      {runOf(1048576, 1, 1, 0, false), "1,048,576 rows"},
      {runOf(10, 16384, 1, 0, false), "select at most 16,383 segments"},
      {runOf(10, 1, 1, 16384, false), "define at most 16,383 zones"},
      {runOf(10, 1, 16384, 0, false), "select fewer variables"},
      {runOf(10, 1000, 1049, 0, true), "select fewer variables or segments"},
      {runOf(10, 1000, 1049, 0, false), ""},
  };
  for (const Case& c : cases) {
    if (*c.message == '\0') {
      EXPECT_NO_THROW(checkSheetLimits(c.run));
      continue;
    }
    try {
      checkSheetLimits(c.run);
      // Reached only if nothing was thrown. An exception of another type is not caught here and
      // fails the test through the framework.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const zqxtool::CommandError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace zqxworkbook
