// SPDX-License-Identifier: MIT
// The sort phase and the percentile phase: every series sorted where it lies,
// and the twenty percentiles of every series taken from the sorted table.
#pragma once

#include "containers/series-table.h"

namespace zqx2csv {

// Sorts every series of the table by itself (see sortSeries), in place: take
// whatever else is needed of the series in their step order first.
void sortEverySeries(SeriesTable& series);

// The percentile table (20 x variables x places) of a sorted table: element
// (k, v, p) is the value at percentile position p_k of series (v, p). With no
// steps at all every percentile is the NaN with its sign bit set, like the
// mean of an empty series.
SeriesTable percentileTable(const SeriesTable& sorted);

}  // namespace zqx2csv
