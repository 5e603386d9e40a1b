// SPDX-License-Identifier: MIT
// Iw, Fw.d and Aw fields, each rendered through a one-field layout.
#include "records/edit-output.h"

#include <gtest/gtest.h>

#include <string>

#include "support/collecting-sink.h"

namespace {

using zqx2csv::OutputItem;
using zqxtest::blanks;
using zqxtest::real32Bits;
using zqxtest::real64Bits;
using zqxtest::renderRecords;

// Checks the exact text that one item yields when a layout holding a single field renders it. Each
// test hands a table of cases to expectFields, which renders the item through its layout and
// compares the one resulting record with the expected text. The tables go from integers through
// 32-bit and 64-bit reals to text, and end with items whose kind does not suit the field. Many
// reals are given as bit patterns, so that the value under test is exact and signed zeros,
// subnormals and NaNs can be named. The tests share no data here, so a case can be added to a
// table on its own.
struct FieldCase {
  const char* layout;
  OutputItem item;
  // The comparison is exact, leading blanks included, so the text has to fill the whole field: 15
  // characters for F15.5, as in blanks(8) + "0.50000".
  std::string expected;
};

void expectFields(const std::vector<FieldCase>& cases) {
  for (const FieldCase& c : cases) {
    const auto records = renderRecords(c.layout, {c.item});
    // Guards the access to records[0]. A failure returns from this helper, so the later cases of
    // the same table do not run, whereas a mismatch in the text below lets the loop go on.
    ASSERT_EQ(records.size(), 1u) << c.layout;
    EXPECT_EQ(records[0], c.expected) << c.layout << " expected [" << c.expected << "]";
  }
}

// The minus sign counts towards the width: -99 just fills I3, while -100 needs four positions and
// turns the whole field into asterisks. The smallest int is written as -2147483647 - 1 because
// 2147483648 does not fit a 32-bit int, so negating that literal would give a wider type.
TEST(IntegerField, RightAlignedWithSignOrAsterisks) {
  expectFields({
      {"(I5)", OutputItem(42), "   42"},
      {"(I5)", OutputItem(-42), "  -42"},
      {"(I3)", OutputItem(1234), "***"},
      {"(I3)", OutputItem(-99), "-99"},
      {"(I3)", OutputItem(-100), "***"},
      {"(I1)", OutputItem(0), "0"},
      {"(i4)", OutputItem(2013), "2013"},
      {"(I2)", OutputItem(7), " 7"},
      {"(I11)", OutputItem(-2147483647 - 1), "-2147483648"},
      {"(I10)", OutputItem(-2147483647 - 1), "**********"},
      {"(I12)", OutputItem(2147483647), "  2147483647"},
  });
}

// Eight digits are at hand for a 32-bit value. 1234.5677490234375 gives 12345677, whose last digit
// rounds up into the seventh, hence 1234.56800 and not 1234.56775. An eighth digit below 5 stays,
// as in 123456.72000, and zeros fill the rest. The minus sign depends on the rounded digits:
// -0.000006 becomes -0.00001, but -0.000001 becomes a plain zero. 1.0e9 would need 16 positions in
// F15.5, hence the asterisks.
TEST(RealField, ExamplesOf32BitValues) {
  expectFields({
      {"(F15.5)", real32Bits(0x3f000000), blanks(8) + "0.50000"},        // 0.5
      {"(F15.5)", real32Bits(0xbf000000), blanks(7) + "-0.50000"},       // -0.5
      {"(F15.5)", real32Bits(0x414587e6), blanks(7) + "12.34568"},       // 12.345678
      {"(F15.5)", real32Bits(0x47f1205d), blanks(3) + "123456.72000"},   // 123456.7265625
      {"(F15.5)", real32Bits(0x47f12064), blanks(3) + "123456.80000"},   // 123456.78125
      {"(F15.5)", real32Bits(0x449a522b), blanks(5) + "1234.56800"},     // 1234.5677490234375
      {"(F10.5)", real32Bits(0x3f7fffbd), blanks(3) + "1.00000"},        // 0.999996
      {"(F15.5)", real32Bits(0xb58637bd), blanks(8) + "0.00000"},        // -0.000001
      {"(F15.5)", real32Bits(0xb6c9539c), blanks(7) + "-0.00001"},       // -0.000006
      {"(F15.5)", real32Bits(0x80000000), blanks(8) + "0.00000"},        // -0.0
      {"(F15.5)", real32Bits(0x00000000), blanks(8) + "0.00000"},        // +0.0
      {"(F15.5)", real32Bits(0x4e6e6b28), std::string(15, '*')},        // 1.0e9
      {"(F10.5)", real32Bits(0xc49a5000), std::string(10, '*')},        // -1234.5
      // The eighth significant digit lies below the precision of a 32-bit
      // value; the scaling in binary64 decides it, and files keep it.
      {"(F15.5)", real32Bits(0x4c950b17), " 78141623.00000"},            // 78141624.0
      // Subnormals show their digits as zero, never with a minus sign.
      {"(F15.5)", real32Bits(0x00000001), blanks(8) + "0.00000"},
      {"(F15.5)", real32Bits(0x80000001), blanks(8) + "0.00000"},
      {"(F15.5)", real32Bits(0x807fffff), blanks(8) + "0.00000"},
  });
}

// Rounding may add an integer digit: 99999.999999 becomes 100000.00000 and takes one blank fewer.
// 0.125 tells rounding a half up (0.13) from rounding it to even (0.12). The binary64 value
// nearest 2.675 lies below it, so the third decimal is a 4 and the field shows 2.67.
TEST(RealField, ExamplesOf64BitValues) {
  expectFields({
      {"(F15.5)", real64Bits(0x40934a456d5cfaad), blanks(5) + "1234.56780"},    // 1234.5678
      {"(F15.5)", real64Bits(0x40f869fffffef391), blanks(3) + "100000.00000"},  // 99999.999999
      {"(F10.5)", real64Bits(0x3feffff79c842fa5), blanks(3) + "1.00000"},       // 0.999996
      {"(F15.5)", real64Bits(0xbeb0c6f7a0b5ed8d), blanks(8) + "0.00000"},       // -0.000001
      {"(F15.5)", real64Bits(0xbed92a737110e454), blanks(7) + "-0.00001"},      // -0.000006
      {"(F15.5)", real64Bits(0x8000000000000000), blanks(8) + "0.00000"},       // -0.0
      {"(F15.5)", real64Bits(0x41cdcd6500000000), std::string(15, '*')},       // 1.0e9
      {"(F10.5)", real64Bits(0xc0934a0000000000), std::string(10, '*')},       // -1234.5
      {"(F10.2)", real64Bits(0x40c81cd6c8b43958), blanks(2) + "12345.68"},      // 12345.678
      {"(F10.2)", real64Bits(0x3fc0000000000000), blanks(6) + "0.13"},          // 0.125: a half goes up
      {"(F10.2)", real64Bits(0x4005666666666666), blanks(6) + "2.67"},          // just below 2.675
      {"(F15.5)", real64Bits(0x8000000000000001), blanks(8) + "0.00000"},       // negative subnormal
      {"(F15.5)", real64Bits(0x000fffffffffffff), blanks(8) + "0.00000"},       // largest subnormal
      // A 64-bit value shows at most 16 significant digits.
      {"(F25.15)", real64Bits(0x3ff0000000000001), blanks(8) + "1.000000000000000"},
      {"(F30.20)", real64Bits(0x3fb999999999999a), blanks(8) + "0.10000000000000000000"},  // 0.1
      {"(F30.1)", real64Bits(0x44b52d02c7e14af6), blanks(4) + "100000000000000000000000.0"},  // 1e23
  });
}

// The number of decimals plays no part here: INF fits F3.1 although a number there would need a
// point and a decimal. The sign takes a position of its own, so -INF overflows the same field. Bit
// patterns are needed because a decimal literal cannot give a NaN its sign or make it signalling.
TEST(RealField, SpecialValuesTakeTheSignBit) {
  expectFields({
      {"(F15.5)", real32Bits(0x7fc00000), blanks(12) + "NaN"},
      {"(F15.5)", real32Bits(0xffc00000), blanks(11) + "-NaN"},
      {"(F15.5)", real32Bits(0x7f800000), blanks(12) + "INF"},
      {"(F15.5)", real32Bits(0xff800000), blanks(11) + "-INF"},
      {"(F15.5)", real64Bits(0x7ff8000000000000), blanks(12) + "NaN"},
      {"(F15.5)", real64Bits(0xfff8000000000000), blanks(11) + "-NaN"},
      {"(F15.5)", real64Bits(0x7ff0000000000001), blanks(12) + "NaN"},  // signalling NaN
      {"(F15.5)", real64Bits(0xfff0000000000000), blanks(11) + "-INF"},
      {"(F3.1)", real32Bits(0x7f800000), "INF"},
      {"(F3.1)", real32Bits(0xff800000), "***"},
      {"(F2.0)", real32Bits(0x7fc00000), "**"},
  });
}

// Room is the width less the decimals, the point and, for a value shown as negative, the sign.
// F8.2 leaves 8 - 2 - 1 - 1 = 4 positions for -1234.50, an exact fit, and F7.2 leaves 3, too few.
// At room 0 a value below one loses its leading zero; below 0 the field is asterisks. A negative
// value that rounds to zero gets no sign, so its room is one larger.
TEST(RealField, NarrowFieldsDropTheLeadingZeroOrOverflow) {
  expectFields({
      {"(F6.5)", real32Bits(0x3f000000), ".50000"},     // room 0: no leading zero
      {"(F7.5)", real32Bits(0xbf000000), "-.50000"},    // room 0 when negative
      {"(F6.5)", real32Bits(0xbf000000), "******"},     // no room for the sign
      {"(F5.5)", real32Bits(0x3f000000), "*****"},      // no room for the point
      {"(F6.5)", real32Bits(0x00000000), ".00000"},     // zero at room 0
      {"(F7.5)", real32Bits(0xb58637bd), "0.00000"},    // negative shown as zero: the zero field
      {"(F6.5)", real32Bits(0xb58637bd), ".00000"},
      {"(F5.5)", real32Bits(0xb58637bd), "*****"},
      {"(F6.2)", real64Bits(0x40c81cd6c8b43958), "******"},
      {"(F9.2)", real64Bits(0xc0934a0000000000), " -1234.50"},
      {"(F8.2)", real64Bits(0xc0934a0000000000), "-1234.50"},
      {"(F7.2)", real64Bits(0xc0934a0000000000), "*******"},
  });
}

// A carry can run through every digit taken: 9.996 turns into 10.00 and 0.0999996 into 0.10000.
// The stored binary value decides, not the literal: 9.995 is held slightly below the half and
// stays at 9.99. The f suffix makes 999.9999f a 32-bit item; the other literals are 64-bit.
TEST(RealField, RoundingCarriesThroughNines) {
  expectFields({
      {"(F10.2)", OutputItem(9.996), "     10.00"},
      {"(F10.2)", OutputItem(9.995), "      9.99"},  // 9.99499999999999921...
      {"(F10.3)", OutputItem(999.9999f), "  1000.000"},  // 999.99993896484375
      {"(F10.5)", OutputItem(0.0999996), "   0.10000"},
      {"(F10.2)", OutputItem(-0.005), "     -0.01"},  // -0.005000000000000000104...
      {"(F10.2)", OutputItem(-0.0049999), "      0.00"},
  });
}

// Text that is too long keeps its leftmost characters, and shorter text is padded on the left.
// Trailing blanks belong to the text, so "ab  " already fills A4 and is not shifted.
TEST(TextField, CutOrRightAligned) {
  const std::string name180 = "Dissolved oxygen concentration" + std::string(150, 'x');
  expectFields({
      {"(A10)", OutputItem("abc"), blanks(7) + "abc"},
      {"(A8)", OutputItem("0123456789"), "01234567"},
      {"(A30)", OutputItem(std::string_view(name180)), "Dissolved oxygen concentration"},
      {"(A3)", OutputItem(""), "   "},
      {"(a4)", OutputItem("ab  "), "ab  "},
  });
}

// Nothing is converted: the integer 3 in F6.2 does not become 3.00. The field keeps its width and
// the record is still written, so the columns after such a field would stay in place.
TEST(DataField, ItemOfAnotherKindShowsAsterisks) {
  expectFields({
      {"(I5)", OutputItem("abc"), "*****"},
      {"(I5)", OutputItem(1.5f), "*****"},
      {"(F6.2)", OutputItem(3), "******"},
      {"(A4)", OutputItem(3), "****"},
  });
}

}  // namespace
