// SPDX-License-Identifier: MIT
// HTML escaping of untrusted bytes, and numbers in their shortest exact text.
#include "report/html-text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "records/text-encoding.h"

namespace zqxreport {

namespace {

// Writes the high half of the byte first, then the low: 0x1B gives \x1B, from 1 and 11.
void appendByteEscape(std::string& out, unsigned char byte) {
  constexpr char Hex[] = "0123456789ABCDEF";
  out += "\\x";
  out.push_back(Hex[byte >> 4]);
  out.push_back(Hex[byte & 0xF]);
}

// Kept generic so that to_chars sees the real type: 0.1f gives 0.1, while the same value widened
// to double would give 0.10000000149011612. NaN needs signbit, since every ordering comparison
// with it is false.
template <typename T>
void appendShortestOf(std::string& out, T value) {
  if (std::isnan(value)) {
    out += std::signbit(value) ? "-nan" : "nan";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  char text[64];
  // The shortest form of a double takes at most 24 characters. to_chars writes no terminator, so
  // the end comes from result.ptr.
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

}  // namespace

void appendHtmlText(std::string& out, std::string_view text) {
  // The loop header does not advance i: a multi-byte sequence moves it by its own length and
  // continues, while the other cases reach the ++i below.
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          appendByteEscape(out, byte);
        } else if (byte < 0x80) {
          out.push_back(static_cast<char>(byte));
        } else if (const std::size_t length = zqx2csv::utf8SequenceLength(text, i); length > 0) {
          out.append(text.substr(i, length));
          i += length;
          continue;
        } else {
          // Only this one byte is escaped and decoding starts again at the next, so good text
          // after a stray byte survives.
          appendByteEscape(out, byte);
        }
    }
    ++i;
  }
}

std::string htmlText(std::string_view text) {
  std::string out;
  appendHtmlText(out, text);
  return out;
}

void appendShortest(std::string& out, float value) { appendShortestOf(out, value); }
void appendShortest(std::string& out, double value) { appendShortestOf(out, value); }

}  // namespace zqxreport
