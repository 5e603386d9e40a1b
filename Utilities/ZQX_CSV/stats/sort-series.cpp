// Sorting a series: a stable sort of every stretch between NaNs.
#include "stats/sort-series.h"

#include <algorithm>
#include <cmath>

namespace zqx2csv {

void sortSeries(std::span<float> series) {
  auto stretchBegin = series.begin();
  const auto end = series.end();
  while (stretchBegin != end) {
    const auto stretchEnd = std::find_if(stretchBegin, end, [](float x) { return std::isnan(x); });
    // operator< on values without NaN is a strict weak order in which -0 and
    // +0 are equivalent; the stable sort keeps equivalent values in order.
    std::stable_sort(stretchBegin, stretchEnd);
    if (stretchEnd == end) break;
    stretchBegin = stretchEnd + 1;
  }
}

}  // namespace zqx2csv
