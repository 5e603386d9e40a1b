// SPDX-License-Identifier: MIT
// HTML escaping of untrusted bytes, and numbers in their shortest exact text.
#include "report/html-text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace zqxreport {

namespace {

void appendByteEscape(std::string& out, unsigned char byte) {
  constexpr char Hex[] = "0123456789ABCDEF";
  out += "\\x";
  out.push_back(Hex[byte >> 4]);
  out.push_back(Hex[byte & 0xF]);
}

// The length of the well-formed UTF-8 sequence starting at text[i] (2 to 4),
// or 0 when the bytes there are not one: overlong forms, surrogates and code
// points above U+10FFFF are refused, as the UTF-8 definition asks.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return length;
}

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
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

}  // namespace

void appendHtmlText(std::string& out, std::string_view text) {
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
        } else if (const std::size_t length = utf8SequenceLength(text, i); length > 0) {
          out.append(text.substr(i, length));
          i += length;
          continue;
        } else {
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
