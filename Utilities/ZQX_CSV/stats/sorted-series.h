// SPDX-License-Identifier: MIT
// The percentiles of every series: found by selection for the run, and by
// sorting every series where it lies, the form the selection must match.
#pragma once

#include "containers/series-table.h"
#include "run/phase-hooks.h"

namespace zqx2csv {

// Sorts every series of the table by itself (see sortSeries), in place: take
// whatever else is needed of the series in their step order first. The
// progress is shown as "Sorting, series".
void sortEverySeries(SeriesTable& series, PhaseProgress& progress);

// The percentile table (20 x variables x places) of a sorted table: element
// (k, v, p) is the value at percentile position p_k of series (v, p). With no
// steps at all every percentile is the NaN with its sign bit set, like the
// mean of an empty series.
SeriesTable percentileTable(const SeriesTable& sorted);

// The percentile table of an unsorted table, equal bit for bit to
// percentileTable of the table sorted by sortEverySeries, without changing
// the table: the value at each percentile position is selected, series by
// series, on the run's threads, with the progress shown as "Sorting, series".
// An interruption is answered between series with the report of the console
// write that would come next; storage that cannot be had ends the run with
// "Runtime memory allocation fails".
SeriesTable percentilesOfEverySeries(const SeriesTable& series, PhaseProgress& progress);

}  // namespace zqx2csv
