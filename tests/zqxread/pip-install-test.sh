#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# pip as a user runs it: a clean clone of the sources, a fresh venv that sees
# the system's packages, `pip install` of the package folder offline with
# Debian's pip, setuptools and wheel; then the module and its xarray engine
# read a file written through them.
# Usage: pip-install-test.sh SOURCE_DIR PYTHON
set -euo pipefail
source_dir=$1 python=$2
if ! git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
  echo "not a git checkout: no clean clone to install from"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone --quiet "$source_dir" "$work/clone"
"$python" -m venv --system-site-packages "$work/venv"
if command -v ccache >/dev/null; then
  export CMAKE_ARGS="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
fi
"$work/venv/bin/pip" install --quiet --no-build-isolation --no-index "$work/clone/Utilities/ZQXREAD/python"
cd "$work"
PYTHONPATH= "$work/venv/bin/python" - "$work/m.zqx" <<'PY'
import sys

import numpy as np
import xarray as xr

import zqxread

assert zqxread.__file__.startswith(sys.prefix), zqxread.__file__
with zqxread.ModelWriter(sys.argv[1], 3, 1) as writer:
    writer.set_variable(1, "oxygen")
    writer.append_step(0.5, [1.5, 2.5, 3.5])
with xr.open_dataset(sys.argv[1], engine="zqx") as dataset:
    np.testing.assert_array_equal(dataset["oxygen"].values, [[1.5, 2.5, 3.5]])
print("pip install: zqxread", zqxread.version(), "and its engine work from", zqxread.__file__)
PY
