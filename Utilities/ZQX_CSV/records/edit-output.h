// SPDX-License-Identifier: MIT
// Editing of one data field: Iw, Fw.d and Aw. Each function writes exactly
// `width` characters at `out` (nothing when width is 0 or less).
#pragma once

#include <cstdint>
#include <string_view>

namespace zqx2csv {

// Iw: the decimal form right-aligned, "-" for a negative value, no "+";
// w asterisks when it does not fit.
void editInteger(char* out, int width, std::int32_t value);

// Fw.d of a 32-bit real (8 digits taken) and of a 64-bit real (17 digits
// taken, at most 16 shown).
void editReal32(char* out, int width, int decimals, float value);
void editReal64(char* out, int width, int decimals, double value);

// Aw: the first w characters of a text of length >= w, otherwise the whole
// text right-aligned after blanks.
void editText(char* out, int width, std::string_view text);

// w asterisks: the field of a value that cannot be shown in it.
void editAsterisks(char* out, int width);

}  // namespace zqx2csv
