#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The build a packager makes first: every optional part OFF, no tests. It must
# configure with one "not built" line per part, build the programs and the
# library, leave the parts out of the install, and zqx must say that netCDF
# was not built in.
# Usage: minimal-build-test.sh SOURCE_DIR WORK_DIR GENERATOR [COMPILER_LAUNCHER]
set -euo pipefail
source=$1 work=$2 generator=$3 launcher=${4:-}
rm -rf "$work"
mkdir -p "$work"
launch=()
if [ -n "$launcher" ]; then
  launch=(-DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher")
fi
cmake -S "$source" -B "$work/build" -G "$generator" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DZQX_WITH_NETCDF=OFF -DZQX_WITH_FORTRAN=OFF -DZQX_WITH_PYTHON=OFF -DZQX_WITH_URING=OFF "${launch[@]}" >"$work/configure.log"
for part in NETCDF FORTRAN PYTHON URING; do
  grep -q -- "-- *$part: not built (ZQX_WITH_$part=OFF)" "$work/configure.log" \
    || { cat "$work/configure.log"; echo "no 'not built' line for $part"; exit 1; }
done
# A plain configure is not a developer's: warnings do not stop the build.
grep -q "^ZQX_WERROR:BOOL=OFF" "$work/build/CMakeCache.txt" || { echo "ZQX_WERROR is not OFF by default"; exit 1; }
cmake --build "$work/build" -j "$(nproc)" >"$work/build.log" || { tail -40 "$work/build.log"; exit 1; }
cmake --install "$work/build" --prefix "$work/prefix" >/dev/null
for absent in zqxread.mod zqxread-fortran.pc __init__.py; do
  if [ -n "$(find "$work/prefix" -name "$absent")" ]; then
    echo "$absent installed although its part is OFF"; exit 1
  fi
done
"$work/prefix/bin/zqx" synth -o "$work/m.zqx" --segments 2 --variables 1 --steps 2 >/dev/null
set +e
message=$("$work/prefix/bin/zqx" export "$work/m.zqx" --netcdf -o "$work/m.nc" 2>&1)
status=$?
set -e
if [ $status -eq 0 ] || ! grep -qi "not built in" <<<"$message"; then
  echo "zqx export --netcdf without netCDF: status $status, '$message'"; exit 1
fi
rm -rf "$work"
echo "minimal build: configured, built and installed without the optional parts"
