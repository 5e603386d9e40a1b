#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build under a $HOME/.local-style prefix and uses it as a user
# would: the installed programs run with no LD_LIBRARY_PATH and say the
# project's version, the man pages carry it too, and the examples of
# docs/library.md build with the flags pkg-config gives and nothing else.
# Usage: home-prefix-install-test.sh BUILD_DIR SOURCE_DIR VERSION C_COMPILER CXX_COMPILER [FORTRAN_COMPILER]
set -euo pipefail
build=$1 source=$2 version=$3 cc=$4 cxx=$5 fc=${6:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/home/.local
cmake --install "$build" --prefix "$prefix" >/dev/null
unset LD_LIBRARY_PATH

for program in zqx2csv zqx; do
  out=$("$prefix/bin/$program" --version)
  grep -q "$version" <<<"$out" || { echo "$program --version says '$out', not $version"; exit 1; }
  grep -q "^\.TH .*\"zqx2csv $version\"" "$prefix/share/man/man1/$program.1" \
    || { echo "$program.1 does not carry version $version"; exit 1; }
done
[ -f "$prefix/share/doc/zqx2csv/LICENSE" ] || { echo "LICENSE not installed"; exit 1; }

# The one block of LANGUAGE in docs/library.md.
example() {
  awk -v fence='```'"$1" '$0 == fence {on = 1; next} on && $0 == "```" {exit} on' "$source/docs/library.md"
}
pcdir=$(dirname "$(find "$prefix" -name zqxread.pc)")
export PKG_CONFIG_PATH=$pcdir
cd "$work"

example c >example.c
# shellcheck disable=SC2046
"$cc" example.c -o example-c $(pkg-config --cflags --libs zqxread)
# A program of the user's own finds the library as the loader is told to.
LD_LIBRARY_PATH=$prefix/lib ./example-c c.zqx >/dev/null

example cpp >example.cpp
# shellcheck disable=SC2046
"$cxx" -std=c++20 example.cpp -o example-cpp $(pkg-config --cflags --libs zqxread-cxx)
./example-cpp cpp.zqx >/dev/null

if [ -n "$fc" ]; then
  example fortran >example.f90
  # shellcheck disable=SC2046
  "$fc" example.f90 -o example-f $(pkg-config --cflags --libs zqxread-fortran)
  LD_LIBRARY_PATH=$prefix/lib ./example-f f.zqx >/dev/null
fi
echo "installed under a home prefix: programs run, examples build with pkg-config alone"
