// SPDX-License-Identifier: MIT
// Executing layouts against item lists, and free-form records, as seen by a
// sink that keeps every record written.
#include "records/formatted-output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/collecting-sink.h"
#include "records/layout-executor.h"

namespace {

using zqx2csv::OutputItem;
using zqx2csv::RecordLayout;
using zqxtest::blanks;
using zqxtest::renderFailure;
using zqxtest::renderRecords;
using Records = std::vector<std::string>;

// The integer and then `count` 32-bit values 1, 2, 3, ...
std::vector<OutputItem> csvItems(int count) {
  std::vector<OutputItem> items{OutputItem(17)};
  // The cast makes each item a 32-bit real; a bare int would show as asterisks in the F15.5
  // fields.
  for (int i = 1; i <= count; ++i) items.emplace_back(static_cast<float>(i));
  return items;
}

std::string csvValues(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) {
    std::string number = std::to_string(i) + ".00000";
    // Builds the F15.5 text independently of the code under test. The subtraction is unsigned, so
    // i may have at most nine digits; a tenth would make number 16 characters long and wrap the
    // count.
    text += blanks(15 - number.size()) + number + ",";
  }
  return text;
}

// Output stops at the first data field that finds no item, so the comma after the last value is
// still written. Item 101 opens a new record at the group, without the I5 field. Exactly 200
// values fill two records and leave no empty third one.
TEST(FormattedWrite, CsvRecordEndsWithTheGroupsLiteral) {
  const char* layout = "(I5,',',100(F15.5,','))";
  EXPECT_EQ(renderRecords(layout, csvItems(3)), Records{"   17," + csvValues(1, 3)});
  EXPECT_EQ(renderRecords(layout, csvItems(100)), Records{"   17," + csvValues(1, 100)});
  EXPECT_EQ(renderRecords(layout, csvItems(101)), (Records{"   17," + csvValues(1, 100), csvValues(101, 101)}));
  EXPECT_EQ(renderRecords(layout, csvItems(250)),
            (Records{"   17," + csvValues(1, 100), csvValues(101, 200), csvValues(201, 250)}));
  EXPECT_EQ(renderRecords(layout, csvItems(200)), (Records{"   17," + csvValues(1, 100), csvValues(101, 200)}));
}

// Literals ahead of the first unfilled data field are written and those after it are not: 'b'
// appears, 'c' does not. An empty list still yields one record, which may be empty.
TEST(FormattedWrite, ItemsUsedUpBeforeTheGroup) {
  EXPECT_EQ(renderRecords("(A10,' ',A8,',',200(F15.5,','))", {OutputItem("01/02/2013"), OutputItem("12:30:00")}),
            Records{"01/02/2013 12:30:00,"});
  EXPECT_EQ(renderRecords("(' Start Time: ',F10.2)", {}), Records{" Start Time: "});
  EXPECT_EQ(renderRecords("(I5)", {}), Records{""});
  EXPECT_EQ(renderRecords("('a',I1,'b',I1,'c')", {OutputItem(1)}), Records{"a1b"});
}

// Each slash ends the current record, and the end of the layout ends one more. Two leading slashes
// therefore give two empty records, and the trailing one in (I3,/) leaves an empty record at the
// end.
TEST(FormattedWrite, RecordEnds) {
  EXPECT_EQ(renderRecords("(10X,'Zone: ',I3,/,10X,'~~~~~')", {OutputItem(4)}),
            (Records{blanks(10) + "Zone:   4", blanks(10) + "~~~~~"}));
  const std::string name(30, 'v');
  EXPECT_EQ(renderRecords("(//,10X,'Volume Variable is: ',A30)", {OutputItem(std::string_view(name))}),
            (Records{"", "", blanks(10) + "Volume Variable is: " + name}));
  EXPECT_EQ(renderRecords("(I3,/)", {OutputItem(1)}), (Records{"  1", ""}));
  EXPECT_EQ(renderRecords("(I1/I1)", {OutputItem(1), OutputItem(2)}), (Records{"1", "2"}));
}

// X only moves the position; the blanks appear once a later character is placed in the same
// record. In (2X,/,1X,'a') the slash comes first, so that record stays empty. Blanks inside a
// literal are characters and remain, even at the end.
TEST(FormattedWrite, SkippedPositionsAreBlankOnlyBeforeALaterCharacter) {
  EXPECT_EQ(renderRecords("(I2,5X)", {OutputItem(7)}), Records{" 7"});
  EXPECT_EQ(renderRecords("(5X)", {}), Records{""});
  EXPECT_EQ(renderRecords("(10X,I2,2X,A3)", {OutputItem(3), OutputItem("abc")}), Records{blanks(10) + " 3  abc"});
  EXPECT_EQ(renderRecords("(2X,/,1X,'a')", {}), (Records{"", " a"}));
  EXPECT_EQ(renderRecords("(15X,I2,' Zone(s) Defined       ')", {OutputItem(2)}),
            Records{blanks(15) + " 2 Zone(s) Defined       "});
}

// The first pass takes three items, and each further record takes two because it resumes at
// 2(I1,'a'). Nine items thus make 3 + 2 + 2 + 2, four records. With four items the last record
// stops at the unfilled I1, before 'b' is reached.
TEST(FormattedWrite, ReversionResumesAtTheLastOutermostGroup) {
  const char* layout = "(I1,2(I1,'a'),'b')";
  auto items = [](int count) {
    std::vector<OutputItem> list;
    for (int i = 1; i <= count; ++i) list.emplace_back(i);
    return list;
  };
  EXPECT_EQ(renderRecords(layout, items(3)), Records{"12a3ab"});
  EXPECT_EQ(renderRecords(layout, items(4)), (Records{"12a3ab", "4a"}));
  EXPECT_EQ(renderRecords(layout, items(9)), (Records{"12a3ab", "4a5ab", "6a7ab", "8a9ab"}));
  // Without a group the whole layout repeats; a repeated field counts as
  // that many fields.
  EXPECT_EQ(renderRecords("(I2,',')", items(3)), (Records{" 1,", " 2,", " 3,"}));
  EXPECT_EQ(renderRecords("(3I2,'|')", items(4)), (Records{" 1 2 3|", " 4"}));
  // Nested groups inside the reverted group start their counts afresh.
  EXPECT_EQ(renderRecords("('h',2(I1,2(I1)),'e')", items(8)), (Records{"h123456e", "78"}));
}

// Repeating a part without a data field would never use up an item, so it has to fail. In
// (I1,2('a')) the I1 takes the first item, but the part to repeat is 2('a'), which can take none.
TEST(FormattedWrite, ItemsWithoutADataFieldToTakeThemFail) {
  EXPECT_EQ(renderRecords("('abc')", {}), Records{"abc"});
  EXPECT_EQ(renderFailure("('abc')", {OutputItem(1)}), "Format has no data field for the remaining items");
  EXPECT_EQ(renderFailure("(I1,2('a'))", {OutputItem(1), OutputItem(2)}),
            "Format has no data field for the remaining items");
  EXPECT_EQ(renderFailure("()", {OutputItem(1)}), "Format has no data field for the remaining items");
}

TEST(FormattedWrite, ItemsSuppliedOneByOneGiveTheSameRecords) {
  const RecordLayout layout = RecordLayout::parse("(I5,',',100(F15.5,','))");
  const auto items = csvItems(250);
  zqxtest::CollectingSink piecewise;
  zqx2csv::LayoutExecutor executor(layout, piecewise);
  for (const OutputItem& item : items) executor.item(item);
  // Item by item, the executor is not told which item is the last; finish() marks the end of the
  // list.
  executor.finish();
  zqxtest::CollectingSink whole;
  zqx2csv::renderFormatted(whole, layout, items);
  EXPECT_EQ(piecewise.records, whole.records);
  // Equal lists could both be wrong, so the count is pinned too: 250 values make records of 100,
  // 100 and 50.
  EXPECT_EQ(piecewise.records.size(), 3u);
}

TEST(FormattedWrite, LongRecordsAreNeverWrapped) {
  std::vector<OutputItem> items{OutputItem("01/02/2013"), OutputItem("12:30:00")};
  for (int i = 0; i < 200; ++i) items.emplace_back(static_cast<float>(i) * 0.5f);
  const Records records = renderRecords("(A10,' ',A8,',',200(F15.5,','))", items);
  ASSERT_EQ(records.size(), 1u);
  // The date, blank, time and comma take 10 + 1 + 8 + 1 = 20 characters, and each value takes 15
  // plus its comma, 3220 in all.
  EXPECT_EQ(records[0].size(), 20u + 200u * 16u);
  EXPECT_EQ(records[0].substr(20, 32), "        0.00000,        0.50000,");
}

Records freeForm(const std::vector<OutputItem>& items) {
  zqxtest::CollectingSink sink;
  zqx2csv::renderFreeForm(sink, items);
  return sink.records;
}

// A record opens with one blank, even for an empty list. In these cases a number without a minus
// sign brings two more blanks, and a negative one that follows another item is set off by one,
// hence "   1 -2". Text after a number gets one blank, but text after text gets none, so "ab  "
// and "cd " simply join.
TEST(FreeFormWrite, BlanksBetweenItems) {
  EXPECT_EQ(freeForm({}), Records{" "});
  EXPECT_EQ(freeForm({OutputItem("Number of Time Intervals "), OutputItem(24)}),
            Records{" Number of Time Intervals   24"});
  EXPECT_EQ(freeForm({OutputItem(1), OutputItem(-2)}), Records{"   1 -2"});
  EXPECT_EQ(freeForm({OutputItem("ab  "), OutputItem("cd ")}), Records{" ab  cd "});
  EXPECT_EQ(freeForm({OutputItem(0), OutputItem("x"), OutputItem(-2147483647 - 1), OutputItem("y")}),
            Records{"   0 x -2147483648 y"});
  EXPECT_EQ(freeForm({OutputItem(1.5f), OutputItem(-2.25)}), Records{"   1.50000 -2.25000"});
  const std::string banner(67, '*');
  EXPECT_EQ(freeForm({OutputItem(std::string_view(banner))}), Records{" " + banner});
  const std::string long102(102, 'z');
  EXPECT_EQ(freeForm({OutputItem(std::string_view(long102))}), Records{" " + long102});
}

}  // namespace
