#!/usr/bin/env python3
"""Runs every console example of the docs and compares its output with the text shown.

A console example is a fenced block opened with ```console. In it, a line starting with "$ "
is a command, run by bash; the lines after it, up to the next command or the end of the block,
are what it prints (standard output and standard error, as a terminal shows both). In the text
shown, a line "..." stands for any number of lines, and "{{...}}" for any text within a line
(timings, thread counts, paths). A block opened with ```console slow takes minutes (an
all-block sweep) and runs only with --slow, from the benchmark scripts.

The commands of one file run in order in one scratch directory holding copies of the reference
matrix (app/data/matrix.txt) and of examples/, with bchtool on the PATH, so no example can write
into a tracked file; slow examples (the benchmark scripts) run in the repository itself, where
they build into their own untracked build directories. Blank lines that end a command's output
only separate it from the next command, and blanks at the ends of lines do not count.

Usage: doc_examples.py --bchtool PATH [--slow] [--update] FILE.md...
--update rewrites the text shown by a command whose output no longer matches it.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def parse_blocks(lines):
    """Yields (slow, [(command, first_line, last_line_exclusive)]) per console block."""
    i = 0
    while i < len(lines):
        fence = re.match(r"^```console(\s+slow)?\s*$", lines[i])
        if not fence:
            i += 1
            continue
        slow = fence.group(1) is not None
        i += 1
        commands = []
        while i < len(lines) and not lines[i].startswith("```"):
            if lines[i].startswith("$ "):
                start = i + 1
                j = start
                while j < len(lines) and not lines[j].startswith("$ ") and not lines[j].startswith("```"):
                    j += 1
                commands.append((lines[i][2:], start, j))
                i = j
            else:
                i += 1
        yield slow, commands
        i += 1


def line_pattern(expected):
    parts = re.split(r"\{\{\.\.\.\}\}", expected)
    return re.compile("^" + ".*?".join(re.escape(p) for p in parts) + "$")


def matches(expected, actual):
    """Whether the actual lines match the expected ones, "..." lines standing for any lines."""
    def walk(e, a):
        if e == len(expected):
            return a == len(actual)
        if expected[e].strip() == "...":
            return any(walk(e + 1, k) for k in range(a, len(actual) + 1))
        return a < len(actual) and line_pattern(expected[e]).match(actual[a]) is not None and walk(e + 1, a + 1)
    return walk(0, 0)


def scratch_directory(bchtool):
    work = tempfile.mkdtemp(prefix="bchdocs.")
    os.makedirs(os.path.join(work, "app", "data"))
    shutil.copy(os.path.join(ROOT, "app", "data", "matrix.txt"), os.path.join(work, "app", "data"))
    shutil.copytree(os.path.join(ROOT, "examples"), os.path.join(work, "examples"))
    binaries = os.path.join(work, ".bin")
    os.makedirs(binaries)
    os.symlink(os.path.abspath(bchtool), os.path.join(binaries, "bchtool"))
    return work, binaries


def trim(lines):
    while lines and lines[-1] == "":
        lines = lines[:-1]
    return lines


def run(command, work, binaries):
    env = dict(os.environ)
    env["PATH"] = binaries + os.pathsep + env.get("PATH", "")
    env["LC_ALL"] = "C.UTF-8"
    result = subprocess.run(["bash", "-c", command], cwd=work, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=3600)
    # A page cannot show trailing blanks, so they do not count.
    text = result.stdout.decode("utf-8", "replace")
    return [line.rstrip() for line in text.split("\n")] if text else []


def check_file(path, bchtool, slow, update):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    work, binaries = scratch_directory(bchtool)
    failures = 0
    replacements = []
    try:
        for block_slow, commands in parse_blocks(lines):
            if block_slow and not slow:
                continue
            for command, start, end in commands:
                expected = trim(lines[start:end])
                actual = trim(run(command, ROOT if block_slow else work, binaries))
                if matches(expected, actual):
                    continue
                if update:
                    separator = [""] * (end - start - len(expected))
                    replacements.append((start, end, actual + separator))
                    continue
                failures += 1
                print(f"{path}:{start}: $ {command}", file=sys.stderr)
                print("  shown:", file=sys.stderr)
                print("\n".join("    | " + l for l in expected), file=sys.stderr)
                print("  printed:", file=sys.stderr)
                print("\n".join("    | " + l for l in actual), file=sys.stderr)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if replacements:
        for start, end, actual in reversed(replacements):
            lines[start:end] = actual
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
        print(f"{path}: {len(replacements)} example(s) rewritten", file=sys.stderr)
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bchtool", required=True)
    parser.add_argument("--slow", action="store_true")
    parser.add_argument("--update", action="store_true")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    failures = sum(check_file(f, args.bchtool, args.slow, args.update) for f in args.files)
    if failures:
        print(f"{failures} example(s) no longer print what the docs show", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
