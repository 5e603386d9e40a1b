// SPDX-License-Identifier: MIT
#include "workbook/xml-text.h"

#include "records/text-encoding.h"

namespace zqxworkbook {

namespace {

// Length of the well-formed UTF-8 sequence starting text[at], 0 when there is none.
std::size_t utf8Length(std::string_view text, std::size_t at) {
  const std::size_t length = zqx2csv::utf8SequenceLength(text, at);
  // char may be signed, so bytes are compared as unsigned; 0xEF would otherwise be negative.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // U+FFFE and U+FFFF are not XML characters.
  if (length == 3 && byte(at) == 0xEF && byte(at + 1) == 0xBF && byte(at + 2) >= 0xBE) return 0;
  return length;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

// Makes text fit for element content and quoted attributes alike. The index moves on inside the
// loop, by a whole sequence for UTF-8 and by one otherwise.
void appendXmlText(std::string& out, std::string_view text, bool escapeEscapes) {
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      const std::size_t length = utf8Length(text, i);
      if (length == 0) {
        // Each bad byte becomes one U+FFFD, and reading resumes at the next byte.
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '_':
        // Spreadsheets read "_x0041_" as "A": the underscore escaped keeps the text.
        if (escapeEscapes && i + 6 < text.size() && text[i + 1] == 'x' && isHex(text[i + 2]) && isHex(text[i + 3]) &&
            isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == '_') {
          // "_x0041_" goes out as "_x005F_x0041_", which is read back as the original seven
          // characters.
          out += "_x005F_";
        } else {
          out += '_';
        }
        break;
      case '\t':
      case '\n':
        out += c;
        break;
      case '\r':
        out += "&#13;";  // a literal one would be read back as a line feed
        break;
      default:
        if (u < 0x20) {
          // XML 1.0 does not allow these control characters even as references, so they are
          // replaced.
          out += "\xEF\xBF\xBD";
        } else {
          out += c;
        }
    }
    ++i;
  }
}


// Only the first character counts, so "-5" given as text is a formula here too.
bool looksLikeFormula(std::string_view text) {
  if (text.empty()) return false;
  switch (text.front()) {
    case '=': case '+': case '-': case '@': case '\t': case '\r': return true;
    default: return false;
  }
}

// Column letters have no zero, hence the n - 1 in both steps: index 28 gives n = 29, first 'C',
// then n = 1 and 'A'. They come last letter first and are appended in reverse as "AC".
void appendColumnName(std::string& out, std::int64_t index) {
  char letters[16];
  int count = 0;
  std::int64_t n = index + 1;
  while (n > 0 && count < 16) {
    const std::int64_t rest = (n - 1) % 26;
    letters[count++] = static_cast<char>('A' + rest);
    n = (n - 1) / 26;
  }
  while (count > 0) out += letters[--count];
}

// `column` counts from 0 but `row` from 1: (3, 49) is "D49".
std::string cellReference(std::int64_t column, std::int64_t row) {
  std::string out;
  appendColumnName(out, column);
  out += std::to_string(row);
  return out;
}

}  // namespace zqxworkbook
