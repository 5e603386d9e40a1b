// SPDX-License-Identifier: MIT
// Reading records: whole lines with "(A180)" and free-form values.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "records/name-field.h"

namespace zqx2csv {

// One item of a free-form read: an integer, or a fixed-length text.
struct InputItem {
  enum class Kind : std::uint8_t { Integer, Text };
  Kind kind;
  std::int32_t* integer = nullptr;
  std::span<char> text{};

  InputItem(std::int32_t& value) : kind(Kind::Integer), integer(&value) {}
  InputItem(std::span<char> value) : kind(Kind::Text), text(value) {}
};

// Whole-line read: the next line's first 180 characters, completed with blanks.
NameField readLine(int channel);

// Passes over the next line, however long, without holding it. End of input
// ends the run with "Attempt to read past end of file".
void skipRecord(int channel);

// Free-form read: fills the items in order; a null value leaves its item as it
// was. End of input ends the run with "Attempt to read past end of file". A
// line is held a piece at a time, so a long line costs no more memory than a
// short one; a single value longer than KeptLineLength characters ends the
// run with "Input record too long".
void readFreeForm(int channel, std::span<const InputItem> items);

}  // namespace zqx2csv
