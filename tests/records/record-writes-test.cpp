// SPDX-License-Identifier: MIT
// Formatted, free-form and in-memory writes through real channels: the records
// with their CR LF, and the run-time error report a failing write ends with.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/collecting-sink.h"
#include "records/formatted-output.h"
#include "run-end-capture.h"

namespace {

using zqx2csv::OpenStatus;
using zqx2csv::OutputItem;
using zqx2csv::RecordLayout;
using zqxtest::crlf;
using zqxtest::nestedLayout;
using zqxtest::runtimeErrorReport;
using zqxtest::RunEnd;

// Each test does its writes inside capture(), which turns an ended run into a RunEnd value, and
// only then reads the files back from the fixture's temporary folder. These two helpers name and
// read files in that folder.
class RecordWrites : public zqxtest::RunEndCapture {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string content(const std::string& name) const { return zqxtest::readFile(dir_ / name); }
};

// The "/" in the layout makes one write give two records, and a free-form write without items
// still gives a record holding a single blank. In the last record, one of the three blanks before
// 24 is the text item's own trailing blank.
TEST_F(RecordWrites, ConsoleRecordsEndWithCrLf) {
  useConsole("");
  const RecordLayout zone = RecordLayout::parse("(10X,'Zone: ',I3,/,10X,'~~~~~')");
  const RunEnd end = capture([&] {
    zqx2csv::writeFormatted(zqx2csv::ConsoleOutputChannel, zone, {OutputItem(3)});
    zqx2csv::writeFreeForm(zqx2csv::ConsoleOutputChannel, {});
    zqx2csv::writeFreeForm(zqx2csv::ConsoleOutputChannel, {OutputItem("Number of Time Intervals "), OutputItem(24)});
  });
  EXPECT_FALSE(end.ended);
  EXPECT_EQ(consoleOutput(), crlf({"          Zone:   3", "          ~~~~~", " ",
                                   " Number of Time Intervals   24"}));
}

// Checks that handing over items singly gives the same bytes as handing over the whole list,
// across layout reversion. The 251 items fill three records: the integer with 100 reals, then 100
// reals, then 50, since reversion goes back to the 100(...) group and not to I5.
TEST_F(RecordWrites, ItemsSuppliedOneByOneWriteTheSameFile) {
  const RecordLayout layout = RecordLayout::parse("(I5,',',100(F15.5,','))");
  std::vector<OutputItem> items{OutputItem(1)};
  // Eighths are exact in binary and need at most three decimals, so F15.5 prints them without
  // rounding.
  for (int i = 0; i < 250; ++i) items.emplace_back(static_cast<float>(i) / 8.0f);
  const RunEnd end = capture([&] {
    zqx2csv::openChannel(20, path("whole.csv"), OpenStatus::Unknown);
    zqx2csv::openChannel(21, path("piecewise.csv"), OpenStatus::Unknown);
    zqx2csv::writeFormatted(20, layout, items);
    {
      zqx2csv::FormattedWrite write(21, layout);
      for (const OutputItem& item : items) write.item(item);
      write.finish();
    }
    {
      // A write left without finish() is still completed.
      zqx2csv::FormattedWrite write(21, layout);
      // One item fills I5, the comma literal follows, and output stops at F15.5 for want of an
      // item, which gives "    2,".
      write.item(OutputItem(2));
    }
    // Matches the unfinished write on channel 21, so both files hold the same sequence of records.
    zqx2csv::writeFormatted(20, layout, {OutputItem(2)});
    zqx2csv::closeAllChannels(false);
  });
  EXPECT_FALSE(end.ended);
  const std::string whole = content("whole.csv");
  EXPECT_EQ(content("piecewise.csv"), whole);
  EXPECT_EQ(whole.substr(0, 22), "    1,        0.00000,");
  EXPECT_EQ(whole.substr(whole.size() - 8), "    2,\r\n");
}

// The length of the text variable decides the result: a shorter record is padded with blanks, a
// longer one is cut, and length 0 takes nothing without an error. With "/" in the layout only the
// first record arrives, so 'ab' becomes "ab " in three characters.
TEST_F(RecordWrites, InMemoryRecordFillsTheTextVariable) {
  struct Case {
    const char* layout;
    OutputItem item;
    std::size_t length;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"(I2)", OutputItem(7), 2, " 7"},      {"(I1)", OutputItem(12), 1, "*"},
      {"(i4)", OutputItem(2013), 4, "2013"}, {"(I2)", OutputItem(7), 4, " 7  "},
      {"(I4)", OutputItem(2013), 2, "20"},   {"(I4)", OutputItem(2013), 0, ""},
      {"('ab',/,'cd',I1)", OutputItem(5), 3, "ab "},
  };
  for (const Case& c : cases) {
    // Filled with '#' so that any character the write leaves untouched shows up in the comparison.
    std::string text(c.length, '#');
    const RunEnd end = capture([&] { zqx2csv::formatToText(text, RecordLayout::parse(c.layout), c.item); });
    EXPECT_FALSE(end.ended) << c.layout;
    EXPECT_EQ(text, c.expected) << c.layout;
  }
}

// A bad layout is parsed without ending the run; the write that uses it does that, and the report
// names the unit, or INTERNAL for a write into text.
TEST_F(RecordWrites, FailuresNameTheWriteAndItsChannel) {
  useConsole("");
  const RecordLayout deep = RecordLayout::parse(nestedLayout(21));
  RunEnd end = capture([&] { zqx2csv::writeFormatted(zqx2csv::ConsoleOutputChannel, deep, {OutputItem(1)}); });
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.exitStatus, 255);
  EXPECT_EQ(end.standardError, runtimeErrorReport("Format group table overflow", "WRITE(UNIT=6,..."));

  std::array<char, 4> text{};
  end = capture([&] { zqx2csv::formatToText(text, deep, OutputItem(1)); });
  EXPECT_EQ(end.exitStatus, 255);
  EXPECT_EQ(end.standardError, runtimeErrorReport("Format group table overflow", "WRITE(UNIT=INTERNAL,..."));

  // Neither an item nor finish() is needed for the report.
  end = capture([&] { zqx2csv::FormattedWrite write(20, RecordLayout::parse("(I5")); });
  EXPECT_EQ(end.exitStatus, 255);
  EXPECT_EQ(end.standardError, runtimeErrorReport("Syntax error in format", "WRITE(UNIT=20,..."));
}

TEST_F(RecordWrites, RecordsCompletedBeforeAFailureAreKept) {
  // The second item has no data field to go to once the layout reverts: the
  // first record is on disk, the one being built is lost.
  const RecordLayout layout = RecordLayout::parse("(I1,/,2('a'))");
  // Nothing closes the channel here: the fixture's run end completes the files before it throws,
  // so the first record can be read back.
  const RunEnd end = capture([&] {
    zqx2csv::openChannel(20, path("partial.csv"), OpenStatus::Unknown);
    zqx2csv::writeFormatted(20, layout, {OutputItem(1), OutputItem(2)});
  });
  EXPECT_EQ(end.exitStatus, 255);
  EXPECT_EQ(end.standardError, runtimeErrorReport("Format has no data field for the remaining items", "WRITE(UNIT=20,..."));
  EXPECT_EQ(content("partial.csv"), "1\r\n");
}

}  // namespace
