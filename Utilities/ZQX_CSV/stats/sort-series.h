// Sorting one series in place into ascending order.
#pragma once

#include <span>

namespace zqx2csv {

// Sorts the series as repeated passes of neighbour exchanges ("exchange when
// the left value is greater") would leave it, in O(N log N): a NaN compares
// false with everything, so every NaN stays where it is and no value passes
// it; the values between two NaNs are sorted among themselves, and equal
// values (a negative and a positive zero among them) keep their order.
void sortSeries(std::span<float> series);

}  // namespace zqx2csv
