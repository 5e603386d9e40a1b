// SPDX-License-Identifier: MIT
// The date and clock texts that begin every data record of a variable CSV file.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zqx2csv {

struct StepTexts {
  std::array<char, 10> date;  // MM/DD/YYYY
  std::array<char, 8> clock;  // hh:mm:ss

  std::string_view dateText() const { return std::string_view(date.data(), date.size()); }
  std::string_view clockText() const { return std::string_view(clock.data(), clock.size()); }
};

// The texts of a step `time` days after 00:00 of the reference date. Two-digit
// fields below 10 get a leading "0"; a field that does not fit shows asterisks.
StepTexts makeStepTexts(double time, std::int32_t referenceDayNumber);

}  // namespace zqx2csv
