// SPDX-License-Identifier: MIT
// Writing records: formatted (by a record layout), free-form, and in-memory.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>

#include "records/output-item.h"
#include "records/record-layout.h"

namespace zqx2csv {

// Writes the items as one or more formatted records on the channel.
void writeFormatted(int channel, const RecordLayout& layout, std::span<const OutputItem> items);
inline void writeFormatted(int channel, const RecordLayout& layout,
                           std::initializer_list<OutputItem> items) {
  writeFormatted(channel, layout, std::span<const OutputItem>(items.begin(), items.size()));
}

// Writes the items as exactly one free-form record.
void writeFreeForm(int channel, std::span<const OutputItem> items);
inline void writeFreeForm(int channel, std::initializer_list<OutputItem> items) {
  writeFreeForm(channel, std::span<const OutputItem>(items.begin(), items.size()));
}

// Renders one item into the text variable `target` (its length is L): the
// rendered characters fill it from the left, the rest is blanks.
void formatToText(std::span<char> target, const RecordLayout& layout, const OutputItem& item);

// One formatted write whose items are supplied one by one (a CSV data record of
// several hundred values), without building an item list. The result is the
// same as writeFormatted with all items at once; finish() ends the write. Its
// state lives inside the object: a write allocates nothing.
class FormattedWrite {
 public:
  FormattedWrite(int channel, const RecordLayout& layout);
  FormattedWrite(const FormattedWrite&) = delete;
  FormattedWrite& operator=(const FormattedWrite&) = delete;
  ~FormattedWrite();

  void item(const OutputItem& value);
  void finish();

 private:
  struct State;
  static constexpr std::size_t StateBytes = 1024;
  alignas(std::max_align_t) unsigned char storage_[StateBytes];
  State* state_;
};

}  // namespace zqx2csv
