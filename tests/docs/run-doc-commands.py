# SPDX-License-Identifier: MIT
"""Runs the commands that README.md and docs/*.md show, so the documents cannot
drift from the programs.

Every command line of a code block (a line whose first word, after an optional
"$ " prompt, is zqx, zqx2csv, make, cmake, cp or cd) must be in commands.txt
with what to do with it, and every entry there must still be in its document.
Commands of one document run in order in a scratch folder that holds
model.zqx (zqx synth, 10 segments, 4 variables, 48 steps), results.zqx
(6 segments, 3 variables, 48 steps) and a link to examples/. When a "$ " line
is followed in its block by output lines, the command must print exactly those.
"""
import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

COMMAND_WORDS = {"zqx", "zqx2csv", "make", "cmake", "cp", "cd"}


def code_blocks(text):
    """Yields the blocks of a markdown text: lists of lines without their indent."""
    block, fenced = [], False
    for line in text.split("\n"):
        if line.startswith("```"):
            if fenced:
                yield block
                block = []
            fenced = not fenced
            continue
        if fenced:
            block.append(line)
        elif line.startswith("    ") and not re.match(r"\s+[-*\d]", line[:6]) or (block and line == ""):
            block.append(line[4:] if line.startswith("    ") else line)
        elif block:
            yield block
            block = []
    if block:
        yield block


def commands_of(text):
    """(command, expected output or None) for every command line of the text."""
    found = []
    for block in code_blocks(text):
        for i, line in enumerate(block):
            prompt = line.startswith("$ ")
            command = line[2:] if prompt else line
            words = command.split()
            if not words or words[0] not in COMMAND_WORDS or (len(words) > 1 and words[1].endswith(":")):
                continue
            expected = None
            if prompt:
                output = []
                for following in block[i + 1:]:
                    if following.startswith("$ "):
                        break
                    output.append(following)
                while output and output[-1] == "":
                    output.pop()
                expected = "".join(o + "\n" for o in output)
            found.append((command.strip(), expected))
    return found


def read_list(path):
    entries = []
    for line in path.read_text().split("\n"):
        if not line.strip() or line.startswith("#"):
            continue
        document, action, command = line.split("\t")
        entries.append((document, action, command))
    return entries


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--zqx2csv", required=True)
    parser.add_argument("--zqx", required=True)
    args = parser.parse_args()
    source = pathlib.Path(args.source).resolve()
    args.zqx2csv, args.zqx = os.path.abspath(args.zqx2csv), os.path.abspath(args.zqx)
    listed = read_list(source / "tests/docs/commands.txt")
    documents = ["README.md"] + sorted(str(p.relative_to(source)) for p in (source / "docs").glob("*.md"))
    failures = []

    shown = {doc: commands_of((source / doc).read_text()) for doc in documents}
    shown_set = {(doc, command) for doc in documents for command, _ in shown[doc]}
    listed_set = {(doc, command) for doc, _, command in listed}
    for doc, command in sorted(shown_set - listed_set):
        failures.append(f"{doc}: '{command}' is shown but not in tests/docs/commands.txt")
    for doc, command in sorted(listed_set - shown_set):
        failures.append(f"{doc}: '{command}' is in tests/docs/commands.txt but no longer shown")

    # The control-file example is the bundled one, line for line.
    example = (source / "examples/demo/ZQX2CSV.CTL").read_text().replace("\r", "").rstrip("\n").split("\n")
    blocks = [[line.rstrip() for line in block] for block in code_blocks((source / "docs/control-file.md").read_text())]
    if [line.rstrip() for line in example] not in [block[:len(example)] for block in blocks]:
        failures.append("docs/control-file.md: the example is not examples/demo/ZQX2CSV.CTL")

    bin_dir = pathlib.Path(tempfile.mkdtemp(prefix="zqxdocs-bin-"))
    for name, target in (("zqx2csv", args.zqx2csv), ("zqx", args.zqx)):
        (bin_dir / name).symlink_to(target)
    env = dict(os.environ, PATH=f"{bin_dir}:{os.environ.get('PATH', '')}", HOME=str(bin_dir))

    for doc in documents:
        scratch = pathlib.Path(tempfile.mkdtemp(prefix="zqxdocs-"))
        try:
            for name, counts in (("model.zqx", ("10", "4")), ("results.zqx", ("6", "3"))):
                subprocess.run([args.zqx, "synth", "-o", name, "--segments", counts[0], "--variables", counts[1],
                                "--steps", "48"], cwd=scratch, check=True, capture_output=True)
            (scratch / "examples").symlink_to(source / "examples")
            expected_output = dict(shown[doc])
            for entry_doc, action, command in listed:
                if entry_doc != doc:
                    continue
                failure = run_entry(action, command, expected_output.get(command), scratch, source, env)
                if failure:
                    failures.append(f"{doc}: '{command}': {failure}")
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    shutil.rmtree(bin_dir, ignore_errors=True)

    for failure in failures:
        print(failure)
    return 1 if failures else 0


def run_entry(action, command, expected, scratch, source, env):
    """Carries out one entry; returns what went wrong, or None."""
    if action == "skip":
        return None
    if action == "syntax":
        # A synopsis with placeholders: the command must exist and describe itself.
        words = command.split()
        help_command = words[:2] + ["--help"] if words[0] == "zqx" else [words[0], "--help"]
        result = subprocess.run(help_command, cwd=scratch, env=env, capture_output=True)
        return None if result.returncode == 0 else f"'{' '.join(help_command)}' exits {result.returncode}"
    if action == "make":
        # The target and its variables must exist; nothing is built.
        arguments = command.split("#")[0].split()[1:]
        result = subprocess.run(["/bin/bash", "-c", "make -n " + " ".join(arguments)], cwd=source, env=env,
                                capture_output=True)
        return None if result.returncode == 0 else "make -n fails: " + result.stderr.decode()[-300:]
    if action == "cmake":
        # Every -D option named must be one the project defines or CMake knows.
        lists = "".join(path.read_text() for path in [source / "CMakeLists.txt", *(source / "cmake").glob("*.cmake")])
        for option in re.findall(r"-D(\w+)=", command):
            if option.startswith("CMAKE_"):
                continue
            if f"option({option} " not in lists and not re.search(rf"set\({option} \S+ CACHE ", lists):
                return f"-D{option} is not an option of CMakeLists.txt or cmake/"
        return None
    status = int(action.split(":")[1]) if action.startswith("run:") else 0
    result = subprocess.run(["/bin/bash", "-c", command], cwd=scratch, env=env, capture_output=True,
                            stdin=subprocess.DEVNULL, timeout=300)
    if result.returncode != status:
        return f"exit status {result.returncode}, not {status}: {result.stderr.decode()[-300:]}"
    if expected is not None and result.stdout.decode().replace("\r", "") != expected:
        return "printed\n" + result.stdout.decode() + "instead of\n" + expected
    return None


if __name__ == "__main__":
    sys.exit(main())
