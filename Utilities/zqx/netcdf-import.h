// SPDX-License-Identifier: MIT
// zqx import of a netCDF file under the CF conventions: a time dimension and
// one other dimension (the segments); every float or double variable over
// (time, segment) becomes a ZQX variable.
#pragma once

#include <optional>
#include <string>

#include "pending-output.h"
#include "zqxread/format.h"

namespace zqxtool {

struct NetcdfImportOptions {
  std::optional<zqx::DateTime> referenceDate;  // else the date of the time units
  std::optional<std::string> variables;        // comma-separated names; else every one that fits
  std::optional<std::string> timeDimension;    // else the unlimited one, or the one named "time"
  std::optional<std::string> segmentDimension; // else the other dimension of the variables
};

// Reads `input` and writes the ZQX file under output's temporary name, then
// renames it. Throws CommandError; without the netCDF library in the build, says so.
void importNetcdf(const std::string& input, const NetcdfImportOptions& options, PendingOutput& output);

}  // namespace zqxtool
