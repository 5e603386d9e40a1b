// SPDX-License-Identifier: MIT
// UTF-8 validity, byte-order marks, and UTF-16 to UTF-8 as input arrives.
#include "records/text-encoding.h"

namespace zqx2csv {

namespace {

// Checks UTF-8, recognises byte-order marks and turns UTF-16 into UTF-8. isValidUtf8 steps over
// ASCII itself and leaves longer sequences to utf8SequenceLength, whose 0 means malformed.
// Utf16ToUtf8 carries an odd byte and a high surrogate from one convert call to the next, so
// pieces must come in stream order, with finish after the last.
constexpr unsigned ReplacementCharacter = 0xFFFD;

// The code is not checked: callers replace unpaired surrogates and stay within U+10FFFF. U+20AC,
// for example, becomes E2 82 AC.
std::size_t putUtf8(unsigned code, char* out) noexcept {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

}  // namespace

// The position must lie inside the text, since the lead byte is read before any length test.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) noexcept {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  // C0 and C1 could only start overlong forms of ASCII, so leads begin at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // shorter forms are overlong
    if (lead == 0xED) high = 0x9F;  // no surrogate halves
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // This must come before the later bytes are read; subtracting avoids the overflow that adding to
  // the position could bring.
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(at + k) < 0x80 || byte(at + k) > 0xBF) return 0;
  }
  return length;
}

bool isValidUtf8(std::string_view bytes) noexcept {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = utf8SequenceLength(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

ByteOrderMark byteOrderMarkOf(std::string_view start) noexcept {
  if (start.starts_with("\xEF\xBB\xBF")) return {InputEncoding::Bytes, 3};
  if (start.starts_with("\xFF\xFE")) return {InputEncoding::Utf16LittleEndian, 2};
  if (start.starts_with("\xFE\xFF")) return {InputEncoding::Utf16BigEndian, 2};
  return {};
}

std::size_t Utf16ToUtf8::convert(const char* bytes, std::size_t count, char* out) noexcept {
  std::size_t written = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (pendingByte_ < 0) {
      pendingByte_ = byte;
      continue;
    }
    const auto first = static_cast<unsigned>(pendingByte_);
    pendingByte_ = -1;
    const unsigned unit = bigEndian_ ? (first << 8) | byte : (static_cast<unsigned>(byte) << 8) | first;
    if (highSurrogate_ != 0) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, in
        // hexadecimal.
        written += putUtf8(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00), out + written);
        highSurrogate_ = 0;
        continue;
      }
      // The waiting half is unpaired, but the current unit is still handled below: D800 0041 gives
      // U+FFFD, then "A".
      written += putUtf8(ReplacementCharacter, out + written);
      highSurrogate_ = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      highSurrogate_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      written += putUtf8(ReplacementCharacter, out + written);
    } else {
      written += putUtf8(unit, out + written);
    }
  }
  return written;
}

// A waiting byte and a waiting surrogate together give just one U+FFFD; both are cleared, so a
// second call writes nothing.
std::size_t Utf16ToUtf8::finish(char* out) noexcept {
  const bool waiting = pendingByte_ >= 0 || highSurrogate_ != 0;
  pendingByte_ = -1;
  highSurrogate_ = 0;
  return waiting ? putUtf8(ReplacementCharacter, out) : 0;
}

}  // namespace zqx2csv
