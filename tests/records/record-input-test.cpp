// SPDX-License-Identifier: MIT
// Whole-line and free-form reads: the scanning rules, case by case.
#include <array>
#include <string>
#include <vector>

#include "records/record-input.h"
#include "run-end-capture.h"

namespace zqxtest {
namespace {

using zqx2csv::InputItem;
using zqx2csv::readFreeForm;
using zqx2csv::readLine;

// Feeds short texts through the console or a file channel into readFreeForm and readLine, and
// checks what arrives in the items or the line. The reads run inside capture, because a bad value
// or the end of the input ends the run, and its report is then compared too. Items owns the
// storage the reads write into and starts it with a known fill, so that a null value, which must
// leave its item alone, can be told from a stored one. Expected values therefore must not be 99 or
// consist only of '#'.
constexpr std::int32_t Untouched = 99;
constexpr char UntouchedText = '#';

// Items described by letters: 'i' an integer, 'a' a 1-character text, 't' a
// 20-character text. Each starts as 99 or '#' fill, so a null value shows.
struct Items {
  // The list refers to the elements of integers and texts, so both vectors are filled completely
  // before the second loop takes any reference; growing them afterwards could move the elements
  // and leave the list dangling. For the same reason a copy of an Items would still write into the
  // original.
  explicit Items(std::string_view kinds) {
    for (char kind : kinds) {
      integers.push_back(Untouched);
      // Both vectors get an entry for each kind, an empty text in the case of 'i', so that one
      // index serves integers, texts, list and kinds alike.
      texts.emplace_back(kind == 't' ? 20 : kind == 'a' ? 1 : 0, UntouchedText);
    }
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      if (kinds[i] == 'i') {
        list.emplace_back(integers[i]);
      } else {
        // The span covers the whole string, so the string's size is the item's width: 20 for 't',
        // 1 for 'a'.
        list.emplace_back(std::span<char>(texts[i]));
      }
    }
  }
  // Integers in decimal, texts as they stand, "=" for an item left unchanged.
  std::vector<std::string> values() const {
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].kind == InputItem::Kind::Integer) {
        shown.push_back(integers[i] == Untouched ? "=" : std::to_string(integers[i]));
      } else {
        // A text counts as unchanged only if all its characters are still the fill. A stored value
        // shows with its blank fill, which is why the expected texts are padded before comparing.
        const bool untouched = texts[i].find_first_not_of(UntouchedText) == std::string::npos;
        shown.push_back(untouched ? "=" : texts[i]);
      }
    }
    return shown;
  }
  std::vector<std::int32_t> integers;
  std::vector<std::string> texts;
  std::vector<InputItem> list;
};

std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

struct FreeFormCase {
  const char* what;
  std::string input;
  std::string kinds;
  std::vector<std::string> expected;  // texts without their blank fill
  // "<end>" means that no line is left, so the whole-line read ends the run.
  std::string nextLine;               // what the following whole-line read sees
};

class FreeFormRead : public RunEndCapture {};

TEST_F(FreeFormRead, ScansValuesByTheRules) {
  const std::string longBlanks(100000, ' ');
  // Some cases differ only in where a separator stands. In "1 , , 3" the first comma still belongs
  // to the 1, so one null follows; in "5\n,7" the line end has already closed the 5, so the comma
  // makes a null of its own. In "2*,9" the count covers two nulls and the 9 goes to the third
  // item. With "5*1" and two items the three spare repeats are dropped, and the next read starts
  // on a new line.
  const std::vector<FreeFormCase> cases = {
      {"integer between blanks", "  12  \nNEXT", "i", {"12"}, "NEXT"},
      {"rest of the line is discarded", "12,13\nNEXT", "i", {"12"}, "NEXT"},
      {"plus sign", "+7\nNEXT", "i", {"7"}, "NEXT"},
      {"minus sign", "-3\nNEXT", "i", {"-3"}, "NEXT"},
      {"extreme values", "-2147483648 2147483647 -0", "iii", {"-2147483648", "2147483647", "0"}, "<end>"},
      {"lone comma is null, no further line", ",\nNEXT", "i", {"="}, "NEXT"},
      {"lone slash is null, no further line", "/\nNEXT", "i", {"="}, "NEXT"},
      {"empty and blank lines passed over", "\n   \n\t\n42\nNEXT", "i", {"42"}, "NEXT"},
      {"values continue on the next line", "1 2\n3\nNEXT", "iii", {"1", "2", "3"}, "NEXT"},
      {"repeat count", "2*5 7\nNEXT", "iii", {"5", "5", "7"}, "NEXT"},
      {"repeat count beyond the items", "5*1\nNEXT", "ii", {"1", "1"}, "NEXT"},
      {"huge repeat count", "99999999999999999999*4", "ii", {"4", "4"}, "<end>"},
      {"repeated null values", "3*\nNEXT", "iii", {"=", "=", "="}, "NEXT"},
      {"repeated null then a value", "2*,9", "iii", {"=", "=", "9"}, "<end>"},
      {"repeated quoted text", "2*'x y' z", "ttt", {"x y", "x y", "z"}, "<end>"},
      {"null values between commas", "1,,3", "iii", {"1", "=", "3"}, "<end>"},
      {"null values with blanks around commas", "1 , , 3", "iii", {"1", "=", "3"}, "<end>"},
      {"slash ends the read", "1,2/3\nNEXT", "iii", {"1", "2", "="}, "NEXT"},
      {"slash after blanks", "1 / 3", "ii", {"1", "="}, "<end>"},
      {"comma starting the next line is null", "5\n,7", "iii", {"5", "=", "7"}, "<end>"},
      {"answer takes the first character", "yes", "a", {"y"}, "<end>"},
      {"quoted answer", "'Y'", "a", {"Y"}, "<end>"},
      {"answer after blanks", "  N", "a", {"N"}, "<end>"},
      {"text ends at a blank", "my results.csv", "t", {"my"}, "<end>"},
      {"text ends at a slash", "out/res.csv", "t", {"out"}, "<end>"},
      {"backslashes are ordinary", "C:\\data\\x.csv", "t", {"C:\\data\\x.csv"}, "<end>"},
      {"quoted text keeps its blanks", "'my results.csv'", "t", {"my results.csv"}, "<end>"},
      {"text longer than the item is cut", "abcdefghijklmnopqrstuvwxyz", "t", {"abcdefghijklmnopqrst"}, "<end>"},
      {"doubled apostrophe", "'it''s'", "t", {"it's"}, "<end>"},
      {"doubled double quote", "\"say \"\"hi\"\"\"", "t", {"say \"hi\""}, "<end>"},
      {"the other quote mark is ordinary", "'a\"b' \"c'd\"", "tt", {"a\"b", "c'd"}, "<end>"},
      {"quoted value continues across lines", "'abc\ndef' 5\nNEXT", "ti", {"abcdef", "5"}, "NEXT"},
      {"empty quoted value is one blank", "'' x", "at", {" ", "x"}, "<end>"},
      {"comma after a quoted value", "'a' , 'b'", "tt", {"a", "b"}, "<end>"},
      {"value right after a closing quote", "'ab'cd", "tt", {"ab", "cd"}, "<end>"},
      {"star without count is ordinary text", "data*.csv *5 0*5 a*2 2*", "tttt", {"data*.csv", "*5", "0*5", "a*2"}, "<end>"},
      {"carriage returns dropped anywhere", "1\r2\r\n3\r", "ii", {"12", "3"}, "<end>"},
      {"tabs separate values", "\t5\t6", "ii", {"5", "6"}, "<end>"},
      {"no line-length limit", longBlanks + "7\nNEXT", "i", {"7"}, "NEXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    useConsole(c.input);
    Items items(c.kinds);
    std::string next;
    const RunEnd end = capture([&] {
      readFreeForm(zqx2csv::ConsoleInputChannel, items.list);
      // Set between the two reads on purpose: if readLine ends the run, "<end>" stays, but if
      // readFreeForm ends it, next is still empty and the comparison below fails.
      next = "<end>";
      const zqx2csv::NameField field = readLine(zqx2csv::ConsoleInputChannel);
      const std::string_view line = zqx2csv::asText(field);
      // For an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the result
      // is an empty string.
      next = std::string(line.substr(0, line.find_last_not_of(' ') + 1));
    });
    EXPECT_EQ(end.ended, c.nextLine == "<end>");
    std::vector<std::string> expected = c.expected;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // Stored texts fill their item with blanks, so "my" is expected as 20 characters. Integers
      // and the "=" mark are compared as they stand.
      if (expected[i] != "=" && c.kinds[i] != 'i') expected[i] = padded(expected[i], items.texts[i].size());
    }
    EXPECT_EQ(items.values(), expected);
    EXPECT_EQ(next, c.nextLine);
  }
}

struct FailingReadCase {
  const char* what;
  std::string input;
  std::string kinds;
  std::string message;
};

TEST_F(FreeFormRead, EndsTheRunOnBadOrMissingValues) {
  const std::string illegal = "Illegal character in numeric input";
  const std::string range = "Integer out of range in numeric input";
  const std::string pastEnd = "Attempt to read past end of file";
  // The order of the checks shows in the messages: a token that is not a whole number is illegal,
  // while one made of digits but too large is out of range, however long it is. In "2*ab" the text
  // item takes its 'a' first and the repeat then fails on the integer. An unclosed quote runs on
  // over the line end, so it is reported as the end of the file.
  const std::vector<FailingReadCase> cases = {
      {"letters after digits", "12abc", "i", illegal},
      {"decimal point", "1.5", "i", illegal},
      {"exponent", "1e3", "i", illegal},
      {"quote marks are ordinary for integers", "'5'", "i", illegal},
      {"lone plus", "+", "i", illegal},
      {"lone minus", "- 4", "i", illegal},
      {"zero repeat count", "0*5", "i", illegal},
      {"star without count", "*5", "i", illegal},
      {"repeated text given to an integer", "2*ab", "ai", illegal},
      {"just above the largest integer", "2147483648", "i", range},
      {"just below the smallest integer", "-2147483649", "i", range},
      {"far too many digits", "99999999999999999999999", "i", range},
      {"empty input", "", "i", pastEnd},
      {"only blank lines", "\n\n  \n\t\n", "i", pastEnd},
      {"too few values", "1", "ii", pastEnd},
      {"quote never closed", "'abc\n", "t", pastEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    useConsole(c.input);
    Items items(c.kinds);
    const RunEnd end = capture([&] { readFreeForm(zqx2csv::ConsoleInputChannel, items.list); });
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.exitStatus, 255);
    EXPECT_EQ(end.standardError, runtimeErrorReport(c.message, "READ(UNIT=5,..."));
  }
}

TEST_F(FreeFormRead, ReadsFromAFileChannelAndNamesItInTheReport) {
  // The first line is empty and must be passed over. Each later read starts on a new line, so the
  // name comes from the third line and the last read finds nothing.
  writeFile(dir_ / "control", "\r\n  3 4\r\n'name.csv'\r\n");
  std::int32_t first = 0, second = 0, third = 0;
  std::string name(180, '#');
  const RunEnd end = capture([&] {
    zqx2csv::openChannel(1, (dir_ / "control").string(), zqx2csv::OpenStatus::Old);
    readFreeForm(1, std::array<InputItem, 2>{InputItem(first), InputItem(second)});
    readFreeForm(1, std::array<InputItem, 1>{InputItem(std::span<char>(name))});
    readFreeForm(1, std::array<InputItem, 1>{InputItem(third)});
  });
  EXPECT_EQ(first, 3);
  EXPECT_EQ(second, 4);
  EXPECT_EQ(name, padded("name.csv", 180));
  EXPECT_EQ(end.standardError, runtimeErrorReport("Attempt to read past end of file", "READ(UNIT=1,..."));
}

struct WholeLineCase {
  const char* what;
  std::string input;
  std::string expected;  // before its blank fill to 180
};

class WholeLineRead : public RunEndCapture {};

TEST_F(WholeLineRead, TakesTheFirst180CharactersOfTheLine) {
  const std::string longLine = std::string(150, 'x') + std::string(50, 'y');
  // The cut at 180 leaves 150 'x' and 30 'y', which shows that the start of the line is kept. A
  // tab after 2 characters gives 6 blanks, up to column 8; after 8 characters it gives 8, up to
  // 16.
  const std::vector<WholeLineCase> cases = {
      {"empty line", "\nrest", ""},
      {"long line is cut", longLine + "\n", longLine.substr(0, 180)},
      {"separators are ordinary", "a,b/'c'\n", "a,b/'c'"},
      {"leading blanks kept", "   x\n", "   x"},
      {"tab to the next multiple of 8", "ab\tc\n", "ab      c"},
      {"tab at a multiple of 8 gives 8 blanks", "abcdefgh\tc", "abcdefgh        c"},
      {"CR LF ending", "line\r\n", "line"},
      {"last line without LF", "line", "line"},
      {"CR inside the line", "li\rne\r\r\n", "line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    useConsole(c.input);
    // Starts as zeros rather than blanks, so blank fill that readLine failed to store would show
    // in the comparison.
    zqx2csv::NameField field{};
    const RunEnd end = capture([&] { field = readLine(zqx2csv::ConsoleInputChannel); });
    EXPECT_FALSE(end.ended);
    EXPECT_EQ(std::string(zqx2csv::asText(field)), padded(c.expected, 180));
  }
}

TEST_F(WholeLineRead, EachReadTakesANewLineUntilTheInputEnds) {
  useConsole("first, with more\nsecond");
  std::vector<std::string> lines;
  const RunEnd end = capture([&] {
    // The loop has no exit of its own: the third read finds no line and ends the run, which brings
    // control back out of capture. The lines gathered before that stay in the vector, which lives
    // outside the lambda.
    for (;;) {
      const zqx2csv::NameField field = readLine(zqx2csv::ConsoleInputChannel);
      const std::string_view text = zqx2csv::asText(field);
      // Stores a string of its own, since the view refers to a field that is gone after this pass.
      lines.emplace_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"first, with more", "second"}));
  EXPECT_EQ(end.standardError, runtimeErrorReport("Attempt to read past end of file", "READ(UNIT=5,..."));
}

}  // namespace
}  // namespace zqxtest
