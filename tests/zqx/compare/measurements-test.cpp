// SPDX-License-Identifier: MIT
// Reading a measurements file: the date forms, the variables by number and
// name, the rows without a value counted, and every bad row named by its line
// while the rest are used.
#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "command-line.h"
#include "common/civil-days.h"
#include "compare/measurements.h"
#include "support/run-program.h"

namespace {

using zqxcompare::parseMeasurementDate;

// Checks how a measurements file becomes usable rows, from its parts up to whole files. The date
// and variable tests call the parsing functions directly, while the file tests write a small CSV,
// read it with readMeasurements against the model described by targets(), and compare the rows,
// counts and messages. Times are days from 2000-01-01, and variables and segments count from 1.
// The files lie in one temporary folder that lasts until the process ends.
std::filesystem::path writeFile(const std::string& name, const std::string& text) {
  // One folder of this process's own: tests of this file run as processes side by side.
  static const zqxtest::TempDir folder;
  const std::filesystem::path path = folder / name;
  // Binary mode keeps the line ends as the test spells them. The unnamed stream closes at the end
  // of this statement, so the text is on disk before the path is returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

zqxcompare::MeasurementTargets targets() {
  zqxcompare::MeasurementTargets t;
  t.segmentCount = 20;
  // A variable's number is its position here, from 1. The fourth is named "12" so that a name can
  // be mistaken for a number beyond the list.
  t.variableNames = {"VOLUME", "DO", "NH4", "12"};
  t.referenceDay = zqxtool::daysFromCivil(2000, 1, 1);
  return t;
}

TEST(MeasurementDates, FormsThatSpreadsheetsWrite) {
  const std::int64_t reference = zqxtool::daysFromCivil(2000, 1, 1);
  // The reference day counts as 0, so 5 January is 4. Likewise 29 February 2000 is 31 + 28 = 59,
  // and 18:00 on the day before the reference is -1 + 0.75 = -0.25.
  const double jan5 = 4.0;
  struct Case {
    const char* date;
    const char* clock;
    double days;  // NaN: not a date
  } cases[] = {
      {"2000-01-05", "", jan5},
      {"2000-01-05 12:00", "", jan5 + 0.5},
      {"2000-01-05T06:30:00", "", jan5 + 6.5 / 24},
      {"01/05/2000", "", jan5},
      {"1/5/2000 18:00", "", jan5 + 0.75},
      {"01/05/2000 00:00:30", "", jan5 + 30.0 / 86400},
      {"1999-12-31 18:00", "", -0.25},
      {" 01/05/2000 ", " 12:00 ", jan5 + 0.5},
      {"2000-01-05", "9:15", jan5 + (9 * 60 + 15) / 1440.0},
      {"2000-02-29", "", 59.0},
      {"1900-02-29", "", NAN},
      {"2000-13-01", "", NAN},
      {"2000-01-05 24:00", "", NAN},
      {"2000-01-05 12:60", "", NAN},
      {"2000-01-05 12", "", NAN},
      {"2000-01-05 12:00", "12:00", NAN},
      {"05.01.2000", "", NAN},
      {"01/05/00", "", NAN},
      {"", "", NAN},
      {"2000-1-5x", "", NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " | " + c.clock);
    const std::optional<double> days = parseMeasurementDate(c.date, c.clock, reference);
    // NaN compares unequal even to itself, so the marker for a refused date needs isnan.
    if (std::isnan(c.days)) {
      EXPECT_FALSE(days.has_value()) << *days;
    } else {
      // The assertion ends the test before an empty optional is dereferenced below.
      ASSERT_TRUE(days.has_value());
      EXPECT_DOUBLE_EQ(*days, c.days);
    }
  }
}

TEST(MeasurementVariables, ByNumberOrName) {
  const std::vector<std::string> names = targets().variableNames;
  EXPECT_EQ(zqxcompare::findVariable("2", names), 2);
  EXPECT_EQ(zqxcompare::findVariable(" DO ", names), 2);
  EXPECT_EQ(zqxcompare::findVariable("nh4", names), 3);
  EXPECT_EQ(zqxcompare::findVariable("12", names), 0);  // a number first: the file has 4 variables
  // The equals sign forces a lookup by name, which reaches the variable that the plain "12" above
  // cannot.
  EXPECT_EQ(zqxcompare::findVariable("=12", names), 4);
  // One past the last of the 4 variables; with 0 on the next line this tests both ends of the
  // range. The result 0 means no such variable.
  EXPECT_EQ(zqxcompare::findVariable("5", names), 0);
  EXPECT_EQ(zqxcompare::findVariable("0", names), 0);
  EXPECT_EQ(zqxcompare::findVariable("PO4", names), 0);
  EXPECT_EQ(zqxcompare::findVariable("", names), 0);
}

TEST(MeasurementsFile, BadLinesAreNamedAndTheRestUsed) {
  const std::filesystem::path path = writeFile("bad-lines.csv",
                                               "Site note,Date,Time,Segment,Variable,Value\r\n"
                                               "harbour,2000-01-02,06:00,3,DO,7.5\r\n"
                                               "harbour,01/02/2000,07:00,3,2,7.25\r\n"
                                               "harbour,2000-01-02,,4,nh4,0.5\r\n"
                                               "\r\n"
                                               "blank,2000-01-02,08:00,3,DO,\r\n"
                                               "detection limit,2000-01-02,08:00,3,DO,<0.1\r\n"
                                               "nan,2000-01-02,08:00,3,DO,nan\r\n"
                                               "bad date,2000-02-30,08:00,3,DO,1\r\n"
                                               "bad segment,2000-01-02,08:00,21,DO,1\r\n"
                                               "no segment,2000-01-02,08:00,x,DO,1\r\n"
                                               "bad variable,2000-01-02,08:00,3,PO4,1\r\n"
                                               "short,2000-01-02,08:00\r\n"
                                               "\"quoted, with comma\",2000-01-03,00:00,\"5\",DO,\"1e1\"\r\n");
  // The second argument is the name that messages show, which is why they begin with "obs.csv"
  // though the file on disk is called otherwise.
  const zqxcompare::MeasurementSet set = zqxcompare::readMeasurements(path, "obs.csv", targets());
  std::filesystem::remove(path);
  // An assertion, because the checks below index up to the fourth measurement.
  ASSERT_EQ(set.measurements.size(), 4u);
  EXPECT_EQ(set.withoutValue, 3);
  EXPECT_EQ(set.badLines, 5);
  const std::vector<std::string> expected = {
      "obs.csv:9: '2000-02-30 08:00' is not a date YYYY-MM-DD or MM/DD/YYYY with an optional time HH:MM[:SS]",
      "obs.csv:10: segment '21' is not a segment of the model file (1 to 20)",
      "obs.csv:11: segment 'x' is not a segment of the model file (1 to 20)",
      "obs.csv:12: variable 'PO4' is not a variable of the model file",
      "obs.csv:13: has 3 fields; the columns named in the header need 6",
  };
  EXPECT_EQ(set.problems, expected);
  const zqxcompare::Measurement& first = set.measurements[0];
  // 06:00 on 2 January is one whole day plus a quarter.
  EXPECT_DOUBLE_EQ(first.time, 1.25);
  EXPECT_EQ(first.segment, 3);
  EXPECT_EQ(first.variable, 2);
  EXPECT_EQ(first.value, 7.5);
  EXPECT_EQ(first.line, 2);
  EXPECT_DOUBLE_EQ(set.measurements[1].time, 1.0 + 7.0 / 24);
  EXPECT_EQ(set.measurements[1].variable, 2);
  // The time field of this row is empty, which counts as midnight.
  EXPECT_DOUBLE_EQ(set.measurements[2].time, 1.0);
  EXPECT_EQ(set.measurements[2].variable, 3);
  // The comma inside the quoted note does not shift the columns, and the quoted segment and value
  // are read as numbers.
  EXPECT_EQ(set.measurements[3].segment, 5);
  EXPECT_EQ(set.measurements[3].value, 10.0);
  EXPECT_EQ(set.measurements[3].line, 14);
}

TEST(MeasurementsFile, HeaderWithoutTheColumnsIsRefused) {
  // The headers lack a date, lack a variable, are absent, or hold only numbers. With the empty
  // one, the data row itself stands where the header belongs.
  for (const char* header : {"time,segment,variable,value\n", "date,segment,value\n", "", "1,2,3,4\n"}) {
    SCOPED_TRACE(header);
    const std::filesystem::path path = writeFile("header.csv", std::string(header) + "2000-01-01,1,DO,1\n");
    EXPECT_THROW(zqxcompare::readMeasurements(path, "obs.csv", targets()), zqxtool::CommandError);
    std::filesystem::remove(path);
  }
}

// Only so many problems are listed, however many bad lines; all are counted.
TEST(MeasurementsFile, ProblemsListedUpToALimit) {
  // There is no time column here, and the one good row is still accepted, so that column is
  // optional.
  std::string text = "date,segment,variable,value\n";
  for (int i = 0; i < 500; ++i) text += "2000-01-01,99,DO,1\n";
  // A good row after the 500 bad ones shows that reading goes on once the list of problems is
  // full.
  text += "2000-01-01,1,DO,1\n";
  const std::filesystem::path path = writeFile("many.csv", text);
  const zqxcompare::MeasurementSet set = zqxcompare::readMeasurements(path, "obs.csv", targets());
  std::filesystem::remove(path);
  EXPECT_EQ(set.badLines, 500);
  EXPECT_EQ(set.problems.size(), zqxcompare::MaxProblemsListed);
  EXPECT_EQ(set.measurements.size(), 1u);
}

}  // namespace
