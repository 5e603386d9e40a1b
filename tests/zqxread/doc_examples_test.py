# SPDX-License-Identifier: MIT
"""Compiles and runs the C, C++, Fortran and Python examples of
docs/library.md against this build, so the documentation cannot drift."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

parser = argparse.ArgumentParser()
parser.add_argument("--doc", required=True)
parser.add_argument("--language", required=True, choices=["c", "cpp", "fortran", "python"])
parser.add_argument("--compiler", default="")
parser.add_argument("--include", action="append", default=[])
parser.add_argument("--library", action="append", default=[])
parser.add_argument("--python-path", default="")
parser.add_argument("--define", action="append", default=[])
parser.add_argument("--acceptance", default="", help="tests/acceptance/expected, for the zqx2csv outputs (Python)")
args = parser.parse_args()


def prepare_python_files(work):
    """The files the Python examples name: run.zqx and runs/run1..8.zqx (oxygen and salinity
    at 6 segments, daily over January to March 2024), harbour.zqx and zqx2csv's outputs of it."""
    sys.path[:0] = [args.python_path, os.path.dirname(os.path.abspath(__file__))]
    from zqx_test_files import write_model

    os.mkdir(os.path.join(work, "runs"))
    for path in ["run.zqx"] + [f"runs/run{n}.zqx" for n in range(1, 9)]:
        write_model(os.path.join(work, path), 6, 2, 91, names=["oxygen", "salinity"], reference=(2024, 1, 1),
                    step_days=1.0, offset=-1.0)
    write_model(os.path.join(work, "harbour.zqx"), 4, 3, 20, names=["VOLUME", "SALINITY", "DO"],
                reference=(2000, 2, 28), step_days=0.125, offset=-0.125)
    for name in ("oxygen.csv", "Zone-oxygen.csv", "SummaryStats.csv"):
        shutil.copy(os.path.join(args.acceptance, "dialogue", name), work)

with open(args.doc, encoding="utf-8") as doc:
    blocks = re.findall(r"^```" + re.escape(args.language) + r"\n(.*?)^```$", doc.read(), re.S | re.M)
if args.language == "python":
    # Every Python example, each in its own process, in a folder holding the files they name.
    if not blocks:
        sys.exit(f"{args.doc}: no python example")
    with tempfile.TemporaryDirectory() as work:
        prepare_python_files(work)
        env = dict(os.environ, PYTHONPATH=args.python_path)
        env.pop("DASK_SCHEDULER", None)
        for number, block in enumerate(blocks, start=1):
            source = os.path.join(work, f"example{number}.py")
            with open(source, "w", encoding="utf-8") as out:
                out.write(block)
            result = subprocess.run([sys.executable, source], cwd=work, env=env, capture_output=True, text=True)
            sys.stdout.write(result.stdout)
            sys.stderr.write(result.stderr)
            if result.returncode != 0:
                sys.exit(f"python example {number} (beginning {block.splitlines()[0]!r}) failed "
                         f"with status {result.returncode}")
    sys.exit(0)
if len(blocks) != 1:
    sys.exit(f"{args.doc}: expected one {args.language} example, found {len(blocks)}")

suffix = {"c": ".c", "cpp": ".cpp", "fortran": ".f90", "python": ".py"}[args.language]
with tempfile.TemporaryDirectory() as work:
    source = os.path.join(work, "example" + suffix)
    with open(source, "w", encoding="utf-8") as out:
        out.write(blocks[0])
    model = os.path.join(work, "example.zqx")
    if args.language == "python":
        env = dict(os.environ, PYTHONPATH=args.python_path)
        command = [sys.executable, source, model]
    else:
        program = os.path.join(work, "example")
        flags = {"c": ["-std=c89", "-pedantic-errors", "-Wall", "-Werror"],
                 "cpp": ["-std=c++20", "-Wall", "-Werror"], "fortran": ["-std=f2008", "-Wall", "-Werror"]}
        compile_command = [args.compiler, *flags[args.language], source, "-o", program]
        compile_command += [f"-I{d}" for d in args.include]
        compile_command += [f"-D{d}" for d in args.define]
        for library in args.library:
            compile_command += [library, f"-Wl,-rpath,{os.path.dirname(library)}"]
            if library.endswith(".a"):
                # A static library brings no dependencies of its own.
                compile_command.append("-pthread")
        subprocess.run(compile_command, check=True)
        env = os.environ
        command = [program, model]
    result = subprocess.run(command, env=env, capture_output=True, text=True)
    sys.stdout.write(result.stdout)
    sys.stderr.write(result.stderr)
    if result.returncode != 0:
        sys.exit(f"the {args.language} example failed with status {result.returncode}")
