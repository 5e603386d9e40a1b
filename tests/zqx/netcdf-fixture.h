// SPDX-License-Identifier: MIT
// The zqx netCDF tests' helpers: netCDF files made from CDL with ncgen, and
// skips for a build or a machine without netCDF.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/model-fixture.h"
#include "support/run-program.h"
#include "zqx/run-zqx.h"

namespace zqxtest {

inline bool netcdfBuiltIn() {
  static const bool builtIn = [] {
    TempDir dir;
    writeFixture(dir / "m.zqx", 1, 1, 1);
    return runZqx(dir, {"export", "m.zqx", "--netcdf", "-o", "m.nc"}).exitStatus == 0;
  }();
  return builtIn;
}

#define REQUIRE_NETCDF()                                                \
  if (!netcdfBuiltIn()) GTEST_SKIP() << "zqx was built without netCDF"; \
  static_assert(true)

#define REQUIRE_PROGRAM(path)                                           \
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed"; \
  static_assert(true)

// Writes NAME.cdl and makes NAME.nc of it (netCDF-4 unless `kind` says otherwise).
inline bool makeNetcdf(const TempDir& dir, const std::string& name, const std::string& cdl,
                       const std::string& kind = "nc4") {
  writeFile(dir / (name + ".cdl"), cdl);
  const ProgramResult made = runProgram("/usr/bin/ncgen", {"-k", kind, "-o", name + ".nc", name + ".cdl"}, dir.path());
  EXPECT_EQ(made.exitStatus, 0) << made.err;
  return made.exitStatus == 0;
}

}  // namespace zqxtest
