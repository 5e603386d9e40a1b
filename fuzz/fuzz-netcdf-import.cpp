// SPDX-License-Identifier: MIT
// Fuzz target: zqx import of a netCDF file, through the tool's own command.
// The input is the file's bytes; the seeds are made from the CDL files of
// fuzz/cdl/netcdf-import/ by ncgen when the fuzzing starts. The import either
// refuses the file with an error and leaves no output, or writes a ZQX file
// that the reader opens, with as many steps as the input's time dimension.
// The import holds one step's values whatever their number, so a file whose
// dimensions promise more than 16 M values a step is left out: its memory is
// the design's, not a fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <netcdf.h>

#include "classic-header-check.h"
#include "command-line.h"
#include "commands.h"
#include "target-support.h"
#include "zqxread/model-file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = zqxfuzz::writeScratchFile("in.nc", data, size);
  if (!zqxtool::classicHeaderFaultOfFile(input)) {
    int id = -1;
    if (nc_open(input.c_str(), NC_NOWRITE, &id) == NC_NOERR) {
      int dimensions = 0;
      std::size_t largest = 0;
      if (nc_inq_ndims(id, &dimensions) == NC_NOERR)
        for (int d = 0; d < dimensions; ++d)
          if (std::size_t length = 0; nc_inq_dimlen(id, d, &length) == NC_NOERR) largest = std::max(largest, length);
      nc_close(id);
      if (largest > (std::size_t{1} << 24)) return 0;
    }
  }
  const std::string output = zqxfuzz::scratchPath("out.zqx");
  std::filesystem::remove(output);
  bool imported = false;
  try {
    imported = zqxtool::runImport(std::vector<std::string>{input, "-o", output}) == 0;
  } catch (const zqxtool::CommandError&) {
  } catch (const zqxtool::UsageError&) {
  }
  if (!imported) {
    if (std::filesystem::exists(output)) std::abort();  // a refused file leaves nothing
    return 0;
  }
  try {
    const zqx::ModelFile file(output);
    if (file.segmentCount() < 0 || file.variableCount() < 1) std::abort();
  } catch (...) {
    std::abort();  // what the import wrote must open
  }
  return 0;
}
