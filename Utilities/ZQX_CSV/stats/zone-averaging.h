// Volume-weighted zone averages of the selected variables at every step.
#pragma once

#include <cstdint>
#include <functional>

#include "config/run-config.h"
#include "model/series-table.h"

namespace zqx2csv {

// Reads one value of the model output: model variable number, segment number,
// step number (all counted from 1).
using ModelValueReader =
    std::function<float(std::int32_t variable, std::int32_t segment, std::int32_t step)>;

// Fills ZoneSeries (steps x selected variables x zones). For every step, then
// variable, then zone, the zone's listed segments are taken in list order: the
// value, then the volume, are read (the volume again for every variable), and
// the volume sum and the sum of value x volume are accumulated in single
// precision; the average is their quotient. A zone whose volume sum is 0 gives
// a NaN (0/0, sign bit set) or an infinity; nothing is guarded.
SeriesTable computeZoneSeries(const RunConfig& config, std::int32_t steps,
                              const ModelValueReader& readValue);

}  // namespace zqx2csv
