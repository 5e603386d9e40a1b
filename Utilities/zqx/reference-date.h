// SPDX-License-Identifier: MIT
// The --reference-date option: "YYYY-MM-DD", optionally followed by " HH:MM:SS" or "THH:MM:SS".
#pragma once

#include <optional>
#include <string_view>

#include "zqxread/format.h"

namespace zqxtool {

inline constexpr zqx::DateTime DefaultReferenceDate{2000, 1, 1, 0, 0, 0};

// The date and time that the whole of `text` spells, or nothing.
std::optional<zqx::DateTime> parseDateTime(std::string_view text);

// Throws UsageError for text that is not a real calendar date and time.
zqx::DateTime parseReferenceDate(std::string_view text);

}  // namespace zqxtool
