#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The optional parts' options when what a part needs is hidden from the
# configure step: ON stops it with a message naming the option, AUTO goes on
# and says the part is not built and why, and a value other than AUTO, ON and
# OFF is refused. Only the part under test is asked for; the others are OFF.
# Usage: optional-parts-test.sh SOURCE_DIR WORK_DIR GENERATOR
set -euo pipefail
source=$1 work=$2 generator=$3
rm -rf "$work"
mkdir -p "$work"
parts=(NETCDF FORTRAN PYTHON URING)
# zlib, which zqx always needs, named directly: hiding liburing hides every
# library the search would find.
zlib_header=$(printf '#include <zlib.h>\n' | cc -M -x c - | tr ' \\' '\n\n' | grep '/zlib\.h$' | head -n 1)
zlib_library=$(cc -print-file-name=libz.a)
# How each part's need is hidden: an environment and -D options.
declare -A hideEnv=(
  [NETCDF]="PKG_CONFIG_LIBDIR=$work/none PKG_CONFIG_PATH="
  [FORTRAN]="FC=$work/none/gfortran"
  [PYTHON]=""
  [URING]="")
declare -A hideOptions=(
  [NETCDF]=""
  [FORTRAN]=""
  [PYTHON]="-DPython3_EXECUTABLE=$work/none/python3"
  [URING]="-DCMAKE_FIND_ROOT_PATH=$work/none -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
           -DZLIB_INCLUDE_DIR=$(dirname "$zlib_header") -DZLIB_LIBRARY=$zlib_library")
declare -A missing=(
  [NETCDF]="the netcdf library was not found by pkg-config"
  [FORTRAN]="no Fortran compiler found"
  [PYTHON]="no Python 3 interpreter found"
  [URING]="liburing (Debian: liburing-dev) was not found")
failures=0
configure() {  # PART MODE: the configure step's status; its output in $work/PART-MODE.log
  local part=$1 mode=$2 options=()
  for other in "${parts[@]}"; do
    [ "$other" = "$part" ] || options+=("-DZQX_WITH_$other=OFF")
  done
  rm -rf "$work/build"
  # shellcheck disable=SC2086 # the hiding options are words
  env ${hideEnv[$part]} cmake -S "$source" -B "$work/build" -G "$generator" -DBUILD_TESTING=OFF \
    "${options[@]}" ${hideOptions[$part]} "-DZQX_WITH_$part=$mode" >"$work/$part-$mode.log" 2>&1
}
expect() {  # PART MODE STATUS TEXT: the configure step ends with STATUS and prints TEXT
  local part=$1 mode=$2 status=$3 text=$4 got=0
  configure "$part" "$mode" || got=$?
  if { [ "$status" = 0 ] && [ $got -ne 0 ]; } || { [ "$status" != 0 ] && [ $got -eq 0 ]; } \
     || ! tr -s ' \n' ' ' <"$work/$part-$mode.log" | grep -qF -- "$text"; then
    echo "ZQX_WITH_$part=$mode: status $got, expected $status and '$text' in:"
    cat "$work/$part-$mode.log"
    failures=$((failures + 1))
  fi
}
for part in "${parts[@]}"; do
  expect "$part" ON 1 "ZQX_WITH_$part=ON but ${missing[$part]}"
  expect "$part" AUTO 0 "$part: not built (${missing[$part]})"
  expect "$part" MAYBE 1 "ZQX_WITH_$part=MAYBE: use AUTO, ON or OFF"
done
[ $failures -eq 0 ] || exit 1
rm -rf "$work"
echo "optional parts: ON stops without the part, AUTO goes on without it, other values are refused"
