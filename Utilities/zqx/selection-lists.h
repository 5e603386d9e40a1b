// SPDX-License-Identifier: MIT
// Lists of numbers and names on the command line: "1-50,70" for segments,
// "1-20/21-40/7,9" for zones, numbers or names for variables.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "zqxread/model-file.h"

namespace zqxtool {

// Numbers and ranges separated by commas, each from 1 to `limit` (what the
// model file holds); `what` names the option in messages. Throws UsageError.
std::vector<std::int32_t> parseNumberList(std::string_view text, std::int32_t limit, std::string_view what);

// Zones separated by "/", each a number list.
std::vector<std::vector<std::int32_t>> parseZoneList(std::string_view text, std::int32_t limit);

// One variable by number, or by name (its stored name without trailing
// blanks, compared exactly, else ignoring case when only one matches); a
// name that is all digits is written "=NAME".
std::int32_t parseVariable(std::string_view text, const zqx::ModelFile& file);

// Variables separated by commas: names, numbers and ranges of numbers.
std::vector<std::int32_t> parseVariableList(std::string_view text, const zqx::ModelFile& file);

}  // namespace zqxtool
