// SPDX-License-Identifier: MIT
// The values a sorted series holds at a few positions, found without sorting it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zqx2csv {

// out[i] = the value that sortSeries would leave at 1-based position
// positions[i] (1 <= positions[i] <= series.size(), in any order), bit for
// bit: a NaN's own bits where a NaN stands, the values between two NaNs in
// ascending order, and among the zeros of one such stretch the one whose turn
// it is in the series' order, so that a negative zero comes out where the
// stable order puts it. The series is only read. Each stretch costs a few
// reading passes and a histogram that is refined only where a wanted
// position falls; `scratch` is kept by the caller from one series to the next
// and grows to at most the length of the longest stretch. Throws
// std::bad_alloc when it cannot grow.
void valuesAtSortedPositions(std::span<const float> series, std::span<const std::int32_t> positions,
                             std::span<float> out, std::vector<std::uint32_t>& scratch);

}  // namespace zqx2csv
