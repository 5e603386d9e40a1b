// SPDX-License-Identifier: MIT
// The values handed to one record write, in the order they are to appear.
#pragma once

#include <cstdint>
#include <string_view>

namespace zqx2csv {

struct OutputItem {
  enum class Kind : std::uint8_t { Text, Integer, Real32, Real64 };

  Kind kind;
  std::string_view text{};  // Text: its declared length counts, trailing blanks included
  std::int32_t integer = 0;
  float real32 = 0.0f;
  double real64 = 0.0;

  constexpr OutputItem(std::string_view value) : kind(Kind::Text), text(value) {}
  constexpr OutputItem(const char* value) : kind(Kind::Text), text(value) {}
  constexpr OutputItem(std::int32_t value) : kind(Kind::Integer), integer(value) {}
  constexpr OutputItem(float value) : kind(Kind::Real32), real32(value) {}
  constexpr OutputItem(double value) : kind(Kind::Real64), real64(value) {}
};

}  // namespace zqx2csv
