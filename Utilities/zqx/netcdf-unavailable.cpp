// SPDX-License-Identifier: MIT
// A build without the netCDF library: the netCDF commands say so.
#include "command-line.h"
#include "netcdf-export.h"
#include "netcdf-import.h"

namespace zqxtool {

namespace {
// ZQX_NETCDF_ABSENT says why: turned off, or the library not found.
constexpr const char* NotBuiltIn = "netCDF support was not built in (" ZQX_NETCDF_ABSENT ")";
}

void writeNetcdf(const zqx::ModelFile&, const std::string&, const Selection&, const NetcdfOptions&, PendingOutput&) {
  throw CommandError(NotBuiltIn);
}

void importNetcdf(const std::string&, const NetcdfImportOptions&, PendingOutput&) { throw CommandError(NotBuiltIn); }

}  // namespace zqxtool
