// The sort phase and the percentile phase: sorted copies of the series, and
// the twenty percentiles of every series taken from them.
#pragma once

#include "model/series-table.h"

namespace zqx2csv {

// A copy of the table (steps x variables x places) with every series sorted
// by itself (see sortSeries). The table given is left as it was.
SeriesTable sortedCopy(const SeriesTable& series);

// The percentile table (20 x variables x places) of a sorted table: element
// (k, v, p) is the value at percentile position p_k of series (v, p). With no
// steps at all every percentile is the NaN with its sign bit set, like the
// mean of an empty series.
SeriesTable percentileTable(const SeriesTable& sorted);

}  // namespace zqx2csv
