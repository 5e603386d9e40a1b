// The two data records of the CSV files, written from a run of values: the
// same bytes as their layouts give item by item, without an item per call.
#pragma once

#include <span>
#include <string_view>

namespace zqx2csv {

// "(A10,' ',A8,',',200(F15.5,','))": the date and clock texts of a step, then
// its values; past 200 values the record repeats the group on a new record.
void writeDatedValuesRecord(int channel, std::string_view dateText, std::string_view clockText,
                            std::span<const float> values);

// "(F15.5,',',100(F15.5,','))": the model time of a step, then its values.
void writeTimedValuesRecord(int channel, double modelTime, std::span<const float> values);

}  // namespace zqx2csv
