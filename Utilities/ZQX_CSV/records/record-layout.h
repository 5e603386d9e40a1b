// SPDX-License-Identifier: MIT
// A record layout, parsed once from its text and executed for every write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zqx2csv {

// Groups may be nested this deep; one more is "Format group table overflow".
inline constexpr int MaxGroupDepth = 20;

struct LayoutElement {
  enum class Kind : std::uint8_t {
    IntegerField,  // Iw
    RealField,     // Fw.d
    TextField,     // Aw
    Skip,          // nX
    Literal,       // 'text'
    RecordEnd,     // /
    GroupStart,    // n( : count, and the index of its matching GroupEnd
    GroupEnd,      // )  : the index of its GroupStart
  };
  Kind kind;
  int width = 0;      // w of Iw, Fw.d, Aw; n of nX
  int decimals = 0;   // d of Fw.d
  int count = 1;      // group count, or the repeat count of a single field
  int partner = -1;   // matching GroupStart/GroupEnd index
  int depth = 0;      // nesting level of a group (1 for a group at the outermost level)
  std::string text;   // Literal

  bool isDataField() const {
    return kind == Kind::IntegerField || kind == Kind::RealField || kind == Kind::TextField;
  }
};

class RecordLayout {
 public:
  // Parses a layout such as "(I5,',',100(F15.5,','))". Parsing never ends the
  // run: a layout nested deeper than 20 levels, or one that is not well formed,
  // is remembered and reported by the first write that uses it.
  static RecordLayout parse(std::string_view text);

  const std::vector<LayoutElement>& elements() const { return elements_; }
  // Where execution resumes when the layout ends and items remain: the
  // GroupStart of the last group at the outermost level, or 0 without groups.
  int reversionPoint() const { return reversionPoint_; }
  // True when the elements from the reversion point on hold a data field, so
  // that resuming there can take an item.
  bool reversionTakesItems() const { return reversionTakesItems_; }
  // Empty when the layout parsed cleanly; otherwise the run-time message.
  const std::string& error() const { return error_; }

 private:
  std::vector<LayoutElement> elements_;
  int reversionPoint_ = 0;
  bool reversionTakesItems_ = false;
  std::string error_;
};

}  // namespace zqx2csv
