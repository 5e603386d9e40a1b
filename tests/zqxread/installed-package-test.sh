#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build under a fresh prefix and builds clients against it the
# way other programs do: pkg-config for C89 and for C++17 (C headers only) and
# C++20 (C++ headers, static library), find_package for C++, and Python through
# PYTHONPATH when the module was built.
# Usage: installed-package-test.sh BUILD_DIR C_COMPILER CXX_COMPILER [PYTHON]
set -euo pipefail
build=$1 cc=$2 cxx=$3 python=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
ZQXREAD_PYTHON=$python cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name zqxread.pc)")/..
export PKG_CONFIG_PATH=$libdir/pkgconfig
flags=$(pkg-config --cflags --libs zqxread)

cat >"$work/client.c" <<'C'
#include <stdio.h>
#include <string.h>
#include <zqxread/zqxreader.h>
int main(void) {
  /* The library loaded is the one the headers describe. */
  return strcmp(zqx_version(), ZQXREAD_VERSION_STRING) == 0 ? 0 : 1;
}
C
"$cc" -std=c89 -pedantic-errors -Wall -Werror "$work/client.c" -o "$work/client-c" $flags -Wl,-rpath,"$libdir"
"$work/client-c"
cp "$work/client.c" "$work/client17.cpp"
"$cxx" -std=c++17 -pedantic-errors -Wall -Werror "$work/client17.cpp" -o "$work/client-cxx17" $flags -Wl,-rpath,"$libdir"
"$work/client-cxx17"

cat >"$work/client20.cpp" <<'CPP'
#include <zqxread/model-writer.h>
#include <zqxread/model-file.h>
int main(int, char** argv) {
  zqx::ModelWriter writer(argv[1], 1, 1);
  const float value = 2.5f;
  writer.appendStep(0.0, std::span<const float>(&value, 1));
  writer.close();
  return zqx::ModelFile(argv[1]).value(1, 1, 1) == 2.5f ? 0 : 1;
}
CPP
"$cxx" -std=c++20 -Wall -Werror "$work/client20.cpp" -o "$work/client-cxx20" $(pkg-config --cflags --libs zqxread-cxx)
"$work/client-cxx20" "$work/m.zqx"

mkdir "$work/cmake-client"
cp "$work/client20.cpp" "$work/cmake-client/client.cpp"
cat >"$work/cmake-client/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(client LANGUAGES CXX)
find_package(zqxread REQUIRED)
add_executable(client client.cpp)
target_link_libraries(client PRIVATE zqxread::core)
CMAKE
cmake -S "$work/cmake-client" -B "$work/cmake-client/build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$work/cmake-client/build" >/dev/null
"$work/cmake-client/build/client" "$work/m2.zqx"

# The demo runs where it was installed, from a copy of its folder.
cp -R "$prefix/share/zqx2csv/examples/demo" "$work/demo"
(cd "$work/demo" && "$prefix/bin/zqx2csv" >/dev/null)
ls "$work/demo"/*.csv >/dev/null

if [ -n "$python" ]; then
  # The module goes where the interpreter reads packages for the prefix, with
  # its metadata, so xarray finds the engine.
  site=$(dirname "$(find "$prefix" -path '*/zqxread/__init__.py')")/..
  PYTHONPATH=$site "$python" - "$work/m3.zqx" "$(pkg-config --modversion zqxread)" <<'PY'
import sys

import xarray as xr

import zqxread

assert zqxread.version() == sys.argv[2], zqxread.version()
assert zqxread.__version__ == sys.argv[2], zqxread.__version__
with zqxread.ModelWriter(sys.argv[1], 2, 1) as writer:
    writer.append_step(1.0, [4.0, 5.0])
with xr.open_dataset(sys.argv[1], engine="zqx") as dataset:
    assert dataset["variable_1"].values.tolist() == [[4.0, 5.0]]
PY
  # Files changing under their readers, the engine's edges, pools and a
  # cluster of two workers, through the installed module.
  tests=$(cd "$(dirname "$0")" && pwd)
  (cd "$tests" && PYTHONPATH=$site:$tests "$python" -c 'import os, sys, zqxread
assert os.path.realpath(zqxread.__file__).startswith(os.path.realpath(sys.argv[1])), zqxread.__file__' "$site" &&
    PYTHONPATH=$site:$tests "$python" -W ignore -m unittest -q python_file_changes_test python_engine_test.EngineEdgesTest)
  # Installed for /usr, Debian's interpreter reads it from /usr/lib/python3/dist-packages.
  if [ "$python" = /usr/bin/python3 ] && [ -f /etc/debian_version ]; then
    ZQXREAD_PYTHON=$python DESTDIR=$work/dest cmake --install "$build" --prefix /usr --component Unspecified >/dev/null
    test -f "$work/dest/usr/lib/python3/dist-packages/zqxread/__init__.py"
    test -f "$work/dest/usr/lib/python3/dist-packages/zqxread-$(pkg-config --modversion zqxread).dist-info/entry_points.txt"
  fi
  echo "installed package: C89, C++17, C++20, find_package and Python clients work"
else
  echo "installed package: C89, C++17, C++20 and find_package clients work (no Python module built)"
fi
