// A record layout, parsed once from its text and executed for every write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zqx2csv {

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
  std::string text;   // Literal
};

class RecordLayout {
 public:
  // Parses a layout such as "(I5,',',100(F15.5,','))". Parsing never ends the
  // run: a layout nested deeper than 20 levels, or one that is not well formed,
  // is remembered and reported by the first write that uses it.
  static RecordLayout parse(std::string_view text);

  const std::vector<LayoutElement>& elements() const { return elements_; }
  int reversionPoint() const { return reversionPoint_; }
  // Empty when the layout parsed cleanly; otherwise the run-time message.
  const std::string& error() const { return error_; }

 private:
  std::vector<LayoutElement> elements_;
  int reversionPoint_ = 0;
  std::string error_;
};

}  // namespace zqx2csv
