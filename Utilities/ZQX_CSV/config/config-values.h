// SPDX-License-Identifier: MIT
// Reading single configuration values, shared by the control file and the
// console dialogue, and growing lists one value at a time.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "records/io-error.h"
#include "records/name-field.h"

namespace zqx2csv {

// One free-form read of one integer. The value starts as 0, which a null
// value ("," or "/") leaves in place.
std::int32_t readIntegerValue(int channel);

// One free-form read of one character (the first character of a longer
// value). Starts as a blank, which a null value leaves in place.
char readAnswerValue(int channel);

// One free-form read of a text of up to 180 characters, completed with
// blanks. Starts as blanks, which a null value leaves in place.
NameField readTextValue(int channel);

// A whole line read with "(A180)" and stored as a name field.
NameField readNameLine(int channel);

// Appends one value. Counts that come from the user are never used to reserve
// storage: lists grow only as their values actually arrive, so an absurd count
// ends at the end of the input instead of in a huge allocation.
template <typename T>
void appendEntry(std::vector<T>& list, T value) {
  try {
    list.push_back(std::move(value));
  } catch (const std::bad_alloc&) {
    raiseTableAllocationError();
  } catch (const std::length_error&) {
    raiseTableAllocationError();
  }
}

}  // namespace zqx2csv
