// SPDX-License-Identifier: MIT
// The encodings of control files: which bytes are UTF-8, the byte-order
// marks, and UTF-16 turned into UTF-8 in pieces of any size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/text-encoding.h"

namespace {

using zqx2csv::InputEncoding;

// The rejected forms break different rules. C0 AF would decode to 2F, which has a one-byte form;
// ED A0 80 would be U+D800; F4 90 80 80 would be U+110000. In the Windows-1252 name, E8 announces
// a three-byte form but the letter after it is no continuation byte.
TEST(TextEncoding, ValidUtf8IsToldFromOtherBytes) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain.csv", true},
      {"mod\xC3\xA8le.zqx", true},             // è
      {"\xE6\xB0\xB4\xE8\xB3\xAA", true},      // 水質
      {"\xF0\x9F\x8C\x8A", true},              // U+1F30A
      {"mod\xE8le.zqx", false},                // è in Windows-1252
      {"\xC3", false},                         // cut short
      {"\xC0\xAF", false},                     // an overlong '/'
      {"\xE0\x80\xAF", false},                 // an overlong '/' in three bytes
      {"\xED\xA0\x80", false},                 // a surrogate half
      {"\xF4\x90\x80\x80", false},             // above U+10FFFF
      {"\x80", false},                         // a continuation byte alone
      {"a\xC3\xA8\xC3", false},                // valid, then cut short
  };
  for (const auto& c : cases) EXPECT_EQ(zqx2csv::isValidUtf8(c.bytes), c.valid) << c.bytes;
}

// A UTF-8 mark has a length to skip but leaves the encoding at Bytes; only the two UTF-16 marks
// change it. Without a complete mark the length is 0, even when the first two bytes of the UTF-8
// mark are there.
TEST(TextEncoding, ByteOrderMarksSayTheEncoding) {
  EXPECT_EQ(zqx2csv::byteOrderMarkOf("\xEF\xBB\xBF ===").length, 3u);
  EXPECT_EQ(zqx2csv::byteOrderMarkOf("\xEF\xBB\xBF ===").encoding, InputEncoding::Bytes);
  // The explicit length keeps the zero byte, at which a plain literal would end.
  EXPECT_EQ(zqx2csv::byteOrderMarkOf(std::string("\xFF\xFE \0", 4)).encoding, InputEncoding::Utf16LittleEndian);
  EXPECT_EQ(zqx2csv::byteOrderMarkOf(std::string("\xFE\xFF\0 ", 4)).encoding, InputEncoding::Utf16BigEndian);
  EXPECT_EQ(zqx2csv::byteOrderMarkOf(" ====== ZQXFILE").length, 0u);
  EXPECT_EQ(zqx2csv::byteOrderMarkOf("\xEF\xBB").length, 0u);
}

// Converts in pieces of `piece` bytes, and finishes.
std::string convert(const std::string& utf16, bool bigEndian, std::size_t piece) {
  // One converter serves all pieces, because a code unit or a surrogate pair may be split between
  // two calls.
  zqx2csv::Utf16ToUtf8 converter(bigEndian);
  std::string out;
  for (std::size_t at = 0; at < utf16.size(); at += piece) {
    const std::size_t count = std::min(piece, utf16.size() - at);
    // Sized for this piece by the converter's own bound, since UTF-8 can need more bytes than the
    // UTF-16 it comes from: two bytes of 水 become three.
    std::vector<char> buffer(zqx2csv::Utf16ToUtf8::mostOutputFor(count));
    out.append(buffer.data(), converter.convert(utf16.data() + at, count, buffer.data()));
  }
  // Three bytes hold one U+FFFD, which is what a high surrogate or an odd byte left at the end
  // turns into.
  char tail[3];
  out.append(tail, converter.finish(tail));
  return out;
}

// The surrogate pair D83C DF0A works out as 0x10000 + (0x3C << 10) + 0x30A = U+1F30A. A half
// without its partner becomes one replacement character, and the letter after it survives.
TEST(TextEncoding, Utf16BecomesUtf8WhateverThePiecesItArrivesIn) {
  const std::string replacement = "\xEF\xBF\xBD";
  // The literal "\x3C\xD8" "a\0" is in two parts because a hex escape would otherwise take the
  // letter a as another digit.
  const struct {
    const char* description;
    std::string littleEndian;
    std::string utf8;
  } cases[] = {
      {"ASCII and a line end", std::string("a\0\r\0\n\0", 6), "a\r\n"},
      {"two-byte and three-byte forms", std::string("\xE8\0\x34\x6C", 4), "\xC3\xA8\xE6\xB0\xB4"},
      {"a surrogate pair", std::string("\x3C\xD8\x0A\xDF", 4), "\xF0\x9F\x8C\x8A"},
      {"a high surrogate alone, then a letter", std::string("\x3C\xD8" "a\0", 4), replacement + "a"},
      {"a low surrogate alone", std::string("\x0A\xDF", 2), replacement},
      {"a high surrogate at the end", std::string("a\0\x3C\xD8", 4), "a" + replacement},
      {"an odd byte at the end", std::string("a\0b", 3), "a" + replacement},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    std::string bigEndian = c.littleEndian;
    // Swapping the bytes of each pair gives the big-endian form; an odd last byte stays where it
    // is, so that case is run as little-endian only.
    for (std::size_t i = 0; i + 1 < bigEndian.size(); i += 2) std::swap(bigEndian[i], bigEndian[i + 1]);
    // Pieces of 1 and 3 bytes split code units, 2 splits a surrogate pair between its halves, and
    // 64 takes each case whole.
    for (const std::size_t piece : {1u, 2u, 3u, 64u}) {
      EXPECT_EQ(convert(c.littleEndian, false, piece), c.utf8) << piece;
      if (c.littleEndian.size() % 2 == 0) {
        EXPECT_EQ(convert(bigEndian, true, piece), c.utf8) << piece;
      }
    }
  }
}

}  // namespace
