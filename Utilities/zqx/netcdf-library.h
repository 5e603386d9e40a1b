// SPDX-License-Identifier: MIT
// The netCDF library as zqx finds it at run time (Linux builds load it when a
// netCDF command first needs it; elsewhere it is linked and always there).
#pragma once

namespace zqxtool {

// Returns when the netCDF library can be used; otherwise throws CommandError
// naming the library that is missing and how to install it.
#ifdef ZQX_NETCDF_SONAME
void requireNetcdfLibrary();
#else
inline void requireNetcdfLibrary() {}
#endif

}  // namespace zqxtool
