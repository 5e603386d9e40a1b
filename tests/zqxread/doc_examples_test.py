"""Compiles and runs the C, C++, Fortran and Python examples of
docs/library.md against this build, so the documentation cannot drift."""

import argparse
import os
import re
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
args = parser.parse_args()

with open(args.doc, encoding="utf-8") as doc:
    blocks = re.findall(r"^```" + re.escape(args.language) + r"\n(.*?)^```$", doc.read(), re.S | re.M)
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
