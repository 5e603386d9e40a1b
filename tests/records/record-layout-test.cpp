// SPDX-License-Identifier: MIT
// Parsing record layouts: elements, group counts, reversion point, and the
// errors a malformed or too deeply nested layout reports at its first use.
#include "records/record-layout.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/collecting-sink.h"

namespace {

using zqx2csv::LayoutElement;
using zqx2csv::OutputItem;
using zqx2csv::RecordLayout;
using zqxtest::nestedLayout;
using Kind = LayoutElement::Kind;

// Parses layout texts and checks the flat element list, the group links and the reversion point
// that result, then the messages for layouts that are malformed, nested too deeply or too large. A
// failed parse is not thrown: the layout keeps its message in error(), and the write that uses the
// layout reports it. For that reason several tests check both parse() and a rendering through the
// collecting sink. The last test puts random texts through the same two steps.
TEST(RecordLayoutParse, ElementsGroupsAndReversionPoint) {
  const RecordLayout layout = RecordLayout::parse("(I5,',',100(F15.5,','))");
  ASSERT_EQ(layout.error(), "");
  const auto& e = layout.elements();
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0].kind, Kind::IntegerField);
  EXPECT_EQ(e[0].width, 5);
  EXPECT_EQ(e[1].kind, Kind::Literal);
  EXPECT_EQ(e[1].text, ",");
  EXPECT_EQ(e[2].kind, Kind::GroupStart);
  EXPECT_EQ(e[2].count, 100);
  EXPECT_EQ(e[2].partner, 5);
  EXPECT_EQ(e[3].kind, Kind::RealField);
  EXPECT_EQ(e[3].width, 15);
  EXPECT_EQ(e[3].decimals, 5);
  EXPECT_EQ(e[5].kind, Kind::GroupEnd);
  EXPECT_EQ(e[5].partner, 2);
  EXPECT_EQ(layout.reversionPoint(), 2);
  EXPECT_TRUE(layout.reversionTakesItems());
}

TEST(RecordLayoutParse, ReversionPointIsTheLastOutermostGroup) {
  struct Case {
    const char* text;
    int reversionPoint;
  };
  // In the second case the elements count I1 as 0, the first group as 1 to 6 and 'x' as 7, so the
  // group 2(I2) starts at 8. In the third, the group 4(I3) comes later but lies inside another, so
  // 3 is the answer. Without groups the point is 0, the start of the layout.
  for (const Case& c : {Case{"(I5)", 0}, Case{"(I1,2(I1,3(I1)),'x',2(I2),'y')", 8}, Case{"(2(I1),3(I2,4(I3)))", 3},
                        Case{"(//,10X,'Volume Variable is: ',A30)", 0}}) {
    const RecordLayout layout = RecordLayout::parse(c.text);
    ASSERT_EQ(layout.error(), "") << c.text;
    EXPECT_EQ(layout.reversionPoint(), c.reversionPoint) << c.text;
    // Takes 0 to mean that there is no group, so a case such as "(2(I1))", whose only group starts
    // at element 0, would not fit this table.
    EXPECT_EQ(layout.elements()[static_cast<std::size_t>(c.reversionPoint)].kind == Kind::GroupStart,
              c.reversionPoint != 0)
        << c.text;
  }
}

TEST(RecordLayoutParse, EveryLayoutOfTheProgramParses) {
  for (const char* text : {
           "(' Start Time: ',F10.2)", "(' End Time: ',F10.2)", "(10X,I2,2X,A30)",
           "(//,10X,'Volume Variable is: ',A30)", "(10X,I5,2X,I5)", "(15X,I2,' Zone(s) Defined       ')",
           "(10X,'Zone: ',I3,/,10X,'~~~~~')", "(20X,'Segment: ',I5)", "(A180)", "(A30,',',200(I5,','))",
           "(A10,' ',A8,',',200(F15.5,','))", "('Segment',',',30(A30,','))", "(I5,',',100(F15.5,','))",
           "('Segment',',','Variable',',',100(I3,','))", "(I5,',',A30,',',20(F10.5,','))",
           "('Zone',',',30(A30,','))", "('Zone',',','Variable',',',100(I3,','))",
           "(F15.5,',',100(F15.5,','))", "(I1)", "(I2)", "(i4)"}) {
    EXPECT_EQ(RecordLayout::parse(text).error(), "") << text;
  }
}

TEST(RecordLayoutParse, NotationDetails) {
  // Lower case, blanks between elements, "/" without commas, a repeat count
  // on a single field, a literal with a doubled quote mark.
  const RecordLayout layout = RecordLayout::parse(" ( 3i2 , f6.2//2x,'it''s',\"a\"\"b\",a3 ) ");
  ASSERT_EQ(layout.error(), "");
  const auto& e = layout.elements();
  // A repeated field stays one element with its count, while each slash makes an element of its
  // own: 3i2, f6.2, two record ends, 2x, two literals and a3 make 8.
  ASSERT_EQ(e.size(), 8u);
  EXPECT_EQ(e[0].kind, Kind::IntegerField);
  EXPECT_EQ(e[0].count, 3);
  EXPECT_EQ(e[1].kind, Kind::RealField);
  EXPECT_EQ(e[2].kind, Kind::RecordEnd);
  EXPECT_EQ(e[3].kind, Kind::RecordEnd);
  EXPECT_EQ(e[4].kind, Kind::Skip);
  EXPECT_EQ(e[4].width, 2);
  EXPECT_EQ(e[5].text, "it's");
  EXPECT_EQ(e[6].text, "a\"b");
  EXPECT_EQ(e[7].kind, Kind::TextField);
  EXPECT_EQ(e[7].width, 3);
}

TEST(RecordLayoutParse, GroupsNestToTwentyLevels) {
  EXPECT_EQ(RecordLayout::parse(nestedLayout(20)).error(), "");
  EXPECT_EQ(zqxtest::renderRecords(nestedLayout(20), {OutputItem(7)}), std::vector<std::string>{"7"});
  const std::string deeper = nestedLayout(21);
  EXPECT_EQ(RecordLayout::parse(deeper).error(), "Format group table overflow");
  // Reported by the write that uses the layout, even a write without items.
  EXPECT_EQ(zqxtest::renderFailure(deeper, {}), "Format group table overflow");
  std::string counted = "(";
  // Groups with a count obey the same limit. The 22 closing marks below match these 21 groups and
  // the outer parenthesis.
  for (int i = 0; i < 21; ++i) counted += "2(";
  counted += "I1" + std::string(22, ')');
  EXPECT_EQ(zqxtest::renderFailure(counted, {OutputItem(1)}), "Format group table overflow");
}

TEST(RecordLayoutParse, MalformedLayoutsFailAtUse) {
  for (const char* text : {"", "I5", "(I5", "(I5))", "(I5)x", "(Q5)", "(I)", "(I0)", "(F10)", "(F10.)",
                           "(F.2)", "(A)", "(I5,)", "(,I5)", "(I5,,I3)", "('abc)", "(0(I5))", "(0I5)",
                           "(I99999999999)", "(3/)", "(2'ab')", "((I5)", "(I5))(", "(-I5)", "(I5.2)"}) {
    const RecordLayout layout = RecordLayout::parse(text);
    EXPECT_EQ(layout.error(), "Syntax error in format") << text;
    // No half-parsed elements may remain beside an error.
    EXPECT_TRUE(layout.elements().empty()) << text;
    EXPECT_EQ(zqxtest::renderFailure(text, {OutputItem(1)}), "Syntax error in format") << text;
  }
}

TEST(RecordLayoutParse, LayoutsThatWouldRunWithoutEndAreRefused) {
  // Groups without a data field repeat without taking items; their expansion
  // is bounded so that no layout can make a write build gigabytes or loop.
  for (const char* text : {"(1000000000(1000000000('a')))", "(2000000000X,'a')", "(100000(100000(/)))",
                           "(1000000000(1000000000()))", "(I2000000000)", "(5000(5000I1))"}) {
    // The limit also covers layouts that do take items: 5000 times 5000I1 is 25 million fields.
    // One very wide field is refused too.
    EXPECT_EQ(RecordLayout::parse(text).error(), "Format too large") << text;
  }
  // A million repeats of three characters stay within the limit, so large but finite layouts
  // remain usable.
  EXPECT_EQ(RecordLayout::parse("(1000(1000('abc')))").error(), "");
}

// Random layout texts from the notation's own characters: parsing and a
// write of a few items must either succeed or fail with a message; never
// crash, hang or read outside the text.
TEST(RecordLayoutParse, RandomTextsNeverCrash) {
  // Parentheses and commas appear twice to make groups and lists more likely.
  const std::string alphabet = "()()IiFfAaXx0123456789.,,'\"/ 5";
  // A fixed seed, with plain remainders instead of library distributions, gives the same texts on
  // every run, so a failure can be repeated.
  std::mt19937_64 random(12345);
  // Integers, reals of both sizes and a text, so that fields also meet items of another kind.
  const std::vector<OutputItem> items = {OutputItem(12), OutputItem(1.5f), OutputItem("abc"), OutputItem(-2.25),
                                         OutputItem(7)};
  int parsed = 0;
  for (int iteration = 0; iteration < 100000; ++iteration) {
    std::string text = "(";
    const std::size_t length = random() % 24;
    for (std::size_t i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
    if (random() % 2 != 0) text.push_back(')');
    const RecordLayout layout = RecordLayout::parse(text);
    if (layout.error().empty()) ++parsed;
    zqxtest::CollectingSink sink;
    try {
      // Run even when parsing failed, to exercise the report of the stored error. Only
      // WriteFailure is caught; any other exception fails the test.
      zqx2csv::renderFormatted(sink, layout, items);
    } catch (const zqxtest::WriteFailure& failure) {
      EXPECT_FALSE(std::string(failure.what()).empty());
    }
  }
  // Guards against a test that proves little: if nearly every text were refused, rendering would
  // hardly be tried.
  EXPECT_GT(parsed, 1000);
}

}  // namespace
