// SPDX-License-Identifier: MIT
// Parsing of record layouts: "(I5,',',100(F15.5,','))" into a flat list of
// elements with matched groups, parsed once and executed many times.
#include "records/record-layout.h"

#include <cstdint>

#include "records/run-time-messages.h"

namespace zqx2csv {

namespace {

// The characters and element steps of one pass through a layout (groups at
// their full count, fields at their widths) are bounded, so that no layout
// can make a write run without end or build a record of gigabytes.
constexpr std::uint64_t MaxLayoutExpansion = std::uint64_t{1} << 24;
constexpr int MaxLayoutNumber = 2147483647;

// Values past the limit all become MaxLayoutExpansion + 1, which marks "too large" and stays so
// through later sums. Two operands within the limit are added as they are: the sum is at most
// 2^25, and the next operation or the final comparison in parse catches it.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > MaxLayoutExpansion || b > MaxLayoutExpansion ? MaxLayoutExpansion + 1 : a + b;
}
std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) return 0;
  if (a > MaxLayoutExpansion || b > MaxLayoutExpansion) return MaxLayoutExpansion + 1;
  const std::uint64_t product = a * b;  // both at most 2^24: no overflow
  return product > MaxLayoutExpansion ? MaxLayoutExpansion + 1 : product;
}

LayoutElement makeElement(LayoutElement::Kind kind) {
  LayoutElement element{};
  element.kind = kind;
  return element;
}

// A recursive descent over the text with one cursor, position_, that only moves forward: parseList
// calls parseElement, which calls parseList again for a group. Elements are appended in reading
// order, and an empty message means success. The text is only viewed, so it must outlive the
// parse; literals are copied out of it character by character.
class LayoutParser {
 public:
  explicit LayoutParser(std::string_view text) : text_(text) {}

  // Fills the elements; returns the error message, empty on success.
  std::string_view parse(std::vector<LayoutElement>& elements, int& reversionPoint) {
    elements_ = &elements;
    skipBlanks();
    if (!take('(')) return message::FormatSyntaxError;
    std::uint64_t cost = 0;
    std::string_view error = parseList(0, cost, reversionPoint);
    if (!error.empty()) return error;
    skipBlanks();
    if (position_ != text_.size()) return message::FormatSyntaxError;
    // Checked last, so a layout that is both malformed and too large is reported as a syntax
    // error.
    if (cost > MaxLayoutExpansion) return message::FormatTooLarge;
    return {};
  }

 private:
  bool atEnd() const { return position_ >= text_.size(); }
  // The '\0' at the end matches no character the parser looks for, so take and the digit tests
  // fail there without a bounds check of their own.
  char peek() const { return atEnd() ? '\0' : text_[position_]; }
  bool take(char c) {
    if (peek() != c) return false;
    ++position_;
    return true;
  }
  void skipBlanks() {
    while (!atEnd() && (text_[position_] == ' ' || text_[position_] == '\t')) ++position_;
  }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

  // Reads an unsigned decimal number; -1 when there is none, -2 when it is
  // larger than any layout number may be.
  int number() {
    if (!isDigit(peek())) return -1;
    std::int64_t value = 0;
    bool tooLarge = false;
    while (isDigit(peek())) {
      value = value * 10 + (text_[position_] - '0');
      if (value > MaxLayoutNumber) {
        tooLarge = true;
        // Holding the value at the limit keeps the next multiplication by ten within 64 bits,
        // while the loop still passes over the remaining digits.
        value = MaxLayoutNumber;
      }
      ++position_;
    }
    return tooLarge ? -2 : static_cast<int>(value);
  }

  // Gives back an index, not a reference, because a later push_back may move the elements.
  int add(LayoutElement element) {
    elements_->push_back(std::move(element));
    return static_cast<int>(elements_->size()) - 1;
  }

  // The elements up to the ")" that closes the list at `depth` (0: the
  // layout's own parentheses). `cost` receives one pass's expansion.
  std::string_view parseList(int depth, std::uint64_t& cost, int& reversionPoint) {
    bool needElement = false;  // after a comma
    for (;;) {
      skipBlanks();
      if (atEnd()) return message::FormatSyntaxError;
      // An empty list "()" is accepted, but "(I5,)" is not. Commas between elements are optional:
      // "(I5 F8.2)" parses like "(I5,F8.2)".
      if (take(')')) return needElement ? message::FormatSyntaxError : std::string_view{};
      if (peek() == ',') return message::FormatSyntaxError;
      std::uint64_t elementCost = 0;
      std::string_view error = parseElement(depth, elementCost, reversionPoint);
      if (!error.empty()) return error;
      cost = saturatingAdd(cost, elementCost);
      skipBlanks();
      needElement = take(',');
    }
  }

  std::string_view parseElement(int depth, std::uint64_t& cost, int& reversionPoint) {
    const char c = peek();
    if (c == '/') {
      ++position_;
      add(makeElement(LayoutElement::Kind::RecordEnd));
      cost = 1;
      return {};
    }
    if (c == '\'' || c == '"') return parseLiteral(cost);

    const int repeat = number();
    // A missing count (-1) means one, while an explicit zero is refused. Since "/" and literals
    // were handled above, a count in front of either ends as a syntax error.
    if (repeat == -2 || repeat == 0) return message::FormatSyntaxError;
    const int count = repeat < 0 ? 1 : repeat;
    skipBlanks();
    const char letter = upper(peek());
    if (letter == '(') {
      ++position_;
      // Refused before the recursion, so the text cannot drive the call depth beyond
      // MaxGroupDepth.
      if (depth + 1 > MaxGroupDepth) return message::FormatGroupOverflow;
      LayoutElement start = makeElement(LayoutElement::Kind::GroupStart);
      start.count = count;
      start.depth = depth + 1;
      const int startIndex = add(std::move(start));
      // Each group directly inside the outer parentheses overwrites this, so the last one stands.
      // In "(I5,',',100(F15.5,','))" it is 2, the group's start, whose partner is the end at 5.
      if (depth == 0) reversionPoint = startIndex;
      std::uint64_t innerCost = 0;
      int innerReversion = 0;
      std::string_view error = parseList(depth + 1, innerCost, innerReversion);
      if (!error.empty()) return error;
      LayoutElement end = makeElement(LayoutElement::Kind::GroupEnd);
      end.partner = startIndex;
      end.depth = depth + 1;
      const int endIndex = add(std::move(end));
      (*elements_)[static_cast<std::size_t>(startIndex)].partner = endIndex;
      // The added 1 counts the step of each round, so an empty group with a huge count is still
      // bounded. For 100(F15.5,',') the cost is 100 * (15 + 1 + 1) = 1700.
      cost = saturatingMultiply(static_cast<std::uint64_t>(count), saturatingAdd(innerCost, 1));
      return {};
    }
    if (letter == 'X') {
      ++position_;
      LayoutElement skip = makeElement(LayoutElement::Kind::Skip);
      skip.width = count;
      add(std::move(skip));
      cost = static_cast<std::uint64_t>(count);
      return {};
    }
    if (letter != 'I' && letter != 'F' && letter != 'A') return message::FormatSyntaxError;
    ++position_;
    LayoutElement field = makeElement(letter == 'I'   ? LayoutElement::Kind::IntegerField
                                      : letter == 'F' ? LayoutElement::Kind::RealField
                                                      : LayoutElement::Kind::TextField);
    field.count = count;
    // No blanks are skipped here: the width must follow its letter directly, and a missing, zero
    // or oversized one is refused.
    const int width = number();
    if (width <= 0) return message::FormatSyntaxError;
    field.width = width;
    if (letter == 'F') {
      if (!take('.')) return message::FormatSyntaxError;
      const int decimals = number();
      if (decimals < 0) return message::FormatSyntaxError;
      field.decimals = decimals;
    }
    add(std::move(field));
    cost = saturatingMultiply(static_cast<std::uint64_t>(count),
                              static_cast<std::uint64_t>(width));
    return {};
  }

  // 'text' or "text"; a doubled quote mark stands for one.
  std::string_view parseLiteral(std::uint64_t& cost) {
    const char quote = text_[position_++];
    LayoutElement literal = makeElement(LayoutElement::Kind::Literal);
    for (;;) {
      if (atEnd()) return message::FormatSyntaxError;
      const char c = text_[position_++];
      if (c == quote) {
        // The cursor is already past the first mark, so peek sees whether it is doubled: 'it''s'
        // gives it's, and '' gives an empty text.
        if (peek() != quote) break;
        ++position_;
      }
      literal.text.push_back(c);
    }
    // An empty literal still costs one element step.
    cost = literal.text.empty() ? 1 : literal.text.size();
    add(std::move(literal));
    return {};
  }

  std::string_view text_;
  std::size_t position_ = 0;
  std::vector<LayoutElement>* elements_ = nullptr;
};

}  // namespace

RecordLayout RecordLayout::parse(std::string_view text) {
  RecordLayout layout;
  LayoutParser parser(text);
  const std::string_view error = parser.parse(layout.elements_, layout.reversionPoint_);
  if (!error.empty()) {
    layout.error_ = std::string(error);
    // Elements parsed before the error are dropped, so a failed layout never holds a group start
    // without its partner.
    layout.elements_.clear();
    layout.reversionPoint_ = 0;
    return layout;
  }
  // Looks for a data field from the reversion point to the end; without one, another pass from
  // there would use up no item.
  for (std::size_t i = static_cast<std::size_t>(layout.reversionPoint_); i < layout.elements_.size(); ++i)
    if (layout.elements_[i].isDataField()) layout.reversionTakesItems_ = true;
  return layout;
}

}  // namespace zqx2csv
