// SPDX-License-Identifier: MIT
// zqx export --netcdf: a ZQX file, or a subset, as a CF-1.8 netCDF file.
#pragma once

#include <string>

#include "pending-output.h"
#include "selection.h"
#include "zqxread/model-file.h"

namespace zqxtool {

struct NetcdfOptions {
  bool classic = false;       // the 64-bit-offset netCDF-3 format, else netCDF-4
  std::int32_t deflateLevel = 0;  // 0: no compression (netCDF-4 only)
  std::string commandText;    // for the history attribute
};

// Writes the selection to `output` (built under its temporary name, or in a
// temporary file copied to a stream). Throws CommandError; without the netCDF
// library in the build, says so.
void writeNetcdf(const zqx::ModelFile& file, const std::string& inputName, const Selection& selection,
                 const NetcdfOptions& options, PendingOutput& output);

}  // namespace zqxtool
