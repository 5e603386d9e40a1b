// SPDX-License-Identifier: MIT
// Sorting one series in place into ascending order.
#pragma once

#include <span>
#include <vector>

namespace zqx2csv {

// Sorts the series as repeated passes of neighbour exchanges ("exchange when
// the left value is greater") would leave it, in O(N log N): a NaN compares
// false with everything, so every NaN stays where it is and no value passes
// it; the values between two NaNs are sorted among themselves, and equal
// values (a negative and a positive zero among them) keep their order.
void sortSeries(std::span<float> series);

// The same with scratch storage that the caller keeps from one series to the
// next, so that sorting many series obtains it once.
void sortSeries(std::span<float> series, std::vector<float>& scratch);

}  // namespace zqx2csv
