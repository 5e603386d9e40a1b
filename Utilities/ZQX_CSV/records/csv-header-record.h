// SPDX-License-Identifier: MIT
// The header record of a variable file and of a zone file, one writer for
// both: the variable's name, then the numbers of its columns, in the layout
// CsvHeaderRecord (csv-file-format.h).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zqx2csv {

// The header of a variable file: the name, then the selected segment numbers.
void writeCsvHeaderRecord(int channel, std::string_view variableName, std::span<const std::int32_t> numbers);

// The header of a zone file: the name, then the zone numbers 1 to `count`.
void writeNumberedCsvHeaderRecord(int channel, std::string_view variableName, std::int32_t count);

}  // namespace zqx2csv
