// A build without the netCDF library: the netCDF commands say so.
#include "command-line.h"
#include "netcdf-export.h"
#include "netcdf-import.h"

namespace zqxtool {

namespace {
constexpr const char* NotBuiltIn = "netCDF support was not built in (the netCDF library was not found when zqx was built)";
}

void writeNetcdf(const zqx::ModelFile&, const std::string&, const Selection&, const NetcdfOptions&, PendingOutput&) {
  throw CommandError(NotBuiltIn);
}

void importNetcdf(const std::string&, const NetcdfImportOptions&, PendingOutput&) { throw CommandError(NotBuiltIn); }

}  // namespace zqxtool
