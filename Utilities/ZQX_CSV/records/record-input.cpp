// SPDX-License-Identifier: MIT
// Reading records: whole lines, and free-form values scanned from lines.
#include "records/record-input.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "records/channels.h"
#include "records/io-error.h"
#include "records/run-time-messages.h"

namespace zqx2csv {

namespace {

using message::IllegalNumericCharacter;
using message::IntegerOutOfRange;
using message::PastEndOfFile;

KeptLine nextLine(int channel, std::size_t keep) {
  std::optional<KeptLine> line = takeLineStart(channel, keep);
  if (!line) raiseRuntimeError(PastEndOfFile, IoOperation::Read, channel);
  return std::move(*line);
}

KeptLine nextPiece(int channel) {
  std::optional<KeptLine> piece = takeLinePiece(channel, KeptLineLength);
  if (!piece) raiseRuntimeError(PastEndOfFile, IoOperation::Read, channel);
  return std::move(*piece);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isQuote(char c) { return c == '\'' || c == '"'; }
bool endsUnquotedValue(char c) { return isBlank(c) || c == ',' || c == '/'; }

// A repeat count: a positive decimal number. Larger counts than any read has
// items are kept as the largest value, which serves every item left.
std::optional<std::uint64_t> repeatCount(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t count = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    count = std::min<std::uint64_t>(count * 10 + static_cast<std::uint64_t>(c - '0'), 1u << 30);
  }
  if (count == 0) return std::nullopt;
  return count;
}

// One free-form read: its current line, its position in the line, and the
// value in force while a repeat count has copies left.
class FreeFormScanner {
 public:
  explicit FreeFormScanner(int channel) : channel_(channel) { takeNextLine(); }

  void read(std::span<const InputItem> items) {
    for (const InputItem& item : items) {
      if (copiesLeft_ > 0) {
        --copiesLeft_;
        if (repeated_) assign(item, *repeated_);
        continue;
      }
      skipBlanksAcrossLines();
      const char c = line_[position_];
      if (c == '/') return;  // this and every later item is null; the "/" stays
      if (c == ',') {
        ++position_;
        continue;
      }
      std::optional<std::string> value = scanValue(item);
      if (value) assign(item, *value);
    }
  }

 private:
  // A line is held a piece at a time: at the end of a piece of a line that
  // goes on, the next piece follows what is still needed (the value being
  // scanned, from valueStart_), so memory stays bounded however long the line.
  bool atLineEnd() {
    while (position_ >= line_.size()) {
      if (!lineContinues_) return true;
      const std::size_t keep = std::min(valueStart_, position_);
      if (line_.size() - keep >= KeptLineLength)
        raiseRuntimeError(message::InputRecordTooLong, IoOperation::Read, channel_);
      KeptLine next = nextPiece(channel_);
      line_.erase(0, keep);
      position_ -= keep;
      if (valueStart_ != NoValue) valueStart_ -= keep;
      line_ += next.text;
      lineContinues_ = next.cut;
    }
    return false;
  }

  void takeNextLine() {
    KeptLine line = nextPiece(channel_);
    line_ = std::move(line.text);
    lineContinues_ = line.cut;
    position_ = 0;
  }

  void skipBlanksOnLine() {
    while (!atLineEnd() && isBlank(line_[position_])) ++position_;
  }

  void skipBlanksAcrossLines() {
    for (;;) {
      skipBlanksOnLine();
      if (!atLineEnd()) return;
      takeNextLine();
    }
  }

  // After a value: blanks on the same line are skipped and one comma is taken.
  void skipSeparator() {
    skipBlanksOnLine();
    if (!atLineEnd() && line_[position_] == ',') ++position_;
  }

  // Scans the value for the item; returns nothing for a null value. A value
  // with a repeat count is kept for the copies that follow.
  std::optional<std::string> scanValue(const InputItem& item) {
    std::string value;
    if (item.kind == InputItem::Kind::Text && isQuote(line_[position_])) return scanQuoted();
    valueStart_ = position_;
    while (!atLineEnd() && !endsUnquotedValue(line_[position_])) {
      if (line_[position_] == '*') {
        if (const auto count = repeatCount(std::string_view(line_).substr(valueStart_, position_ - valueStart_))) {
          ++position_;
          valueStart_ = NoValue;
          return scanRepeated(item, *count);
        }
      }
      ++position_;
    }
    value.assign(line_, valueStart_, position_ - valueStart_);
    valueStart_ = NoValue;
    finishUnquoted();
    return value;
  }

  // "r*" followed by a value: the value serves this item and r - 1 more. A
  // separator right after the "*" makes r null values.
  std::optional<std::string> scanRepeated(const InputItem& item, std::uint64_t count) {
    copiesLeft_ = count - 1;
    repeated_.reset();
    if (atLineEnd() || endsUnquotedValue(line_[position_])) {
      finishUnquoted();
      return std::nullopt;
    }
    if (item.kind == InputItem::Kind::Text && isQuote(line_[position_])) {
      repeated_ = scanQuoted();
      return repeated_;
    }
    valueStart_ = position_;
    while (!atLineEnd() && !endsUnquotedValue(line_[position_])) ++position_;
    repeated_ = line_.substr(valueStart_, position_ - valueStart_);
    valueStart_ = NoValue;
    finishUnquoted();
    return repeated_;
  }

  void finishUnquoted() {
    if (atLineEnd()) return;
    const char c = line_[position_];
    if (c == ',') {
      ++position_;
    } else if (isBlank(c)) {
      skipSeparator();
    }
    // A "/" stays: it ends the read at the next item.
  }

  // A quoted value: up to the next lone quote mark of the same kind, a doubled
  // one standing for one; the value goes on across line ends.
  std::string scanQuoted() {
    const char quote = line_[position_++];
    std::string value;
    for (;;) {
      if (atLineEnd()) {
        takeNextLine();
        continue;
      }
      const char c = line_[position_++];
      if (c != quote) {
        if (value.size() >= KeptLineLength)
          raiseRuntimeError(message::InputRecordTooLong, IoOperation::Read, channel_);
        value.push_back(c);
        continue;
      }
      if (!atLineEnd() && line_[position_] == quote) {
        value.push_back(quote);
        ++position_;
        continue;
      }
      break;
    }
    skipSeparator();
    if (value.empty()) value = " ";
    return value;
  }

  void assign(const InputItem& item, std::string_view value) {
    if (item.kind == InputItem::Kind::Text) {
      const std::size_t take = std::min(value.size(), item.text.size());
      std::copy_n(value.begin(), take, item.text.begin());
      std::fill(item.text.begin() + static_cast<std::ptrdiff_t>(take), item.text.end(), ' ');
      return;
    }
    *item.integer = parseInteger(value);
  }

  std::int32_t parseInteger(std::string_view value) const {
    bool negative = false;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
      negative = value.front() == '-';
      value.remove_prefix(1);
    }
    if (value.empty()) raiseRuntimeError(IllegalNumericCharacter, IoOperation::Read, channel_);
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    std::uint64_t magnitude = 0;
    bool tooLarge = false;
    for (char c : value) {
      if (c < '0' || c > '9') raiseRuntimeError(IllegalNumericCharacter, IoOperation::Read, channel_);
      if (!tooLarge) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        tooLarge = magnitude > limit;
      }
    }
    if (tooLarge) raiseRuntimeError(IntegerOutOfRange, IoOperation::Read, channel_);
    // Two's complement by way of unsigned arithmetic: -2147483648 included.
    const std::uint32_t bits = negative ? 0u - static_cast<std::uint32_t>(magnitude)
                                        : static_cast<std::uint32_t>(magnitude);
    return static_cast<std::int32_t>(bits);
  }

  int channel_;
  static constexpr std::size_t NoValue = static_cast<std::size_t>(-1);
  std::string line_;
  bool lineContinues_ = false;
  std::size_t position_ = 0;
  std::size_t valueStart_ = NoValue;  // where the value being scanned began
  std::uint64_t copiesLeft_ = 0;
  std::optional<std::string> repeated_;
};

}  // namespace

NameField readLine(int channel) {
  const std::string line = nextLine(channel, NameFieldWidth).text;
  NameField field = blankNameField();
  std::copy_n(line.begin(), std::min(line.size(), field.size()), field.begin());
  return field;
}

void skipRecord(int channel) {
  if (!skipLine(channel)) raiseRuntimeError(PastEndOfFile, IoOperation::Read, channel);
}

void readFreeForm(int channel, std::span<const InputItem> items) {
  FreeFormScanner scanner(channel);
  scanner.read(items);
}

}  // namespace zqx2csv
