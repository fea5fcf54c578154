"""Shared fixtures: the source tree, bchtool and its JSON, for holding the module against."""

import json
import os
import pathlib
import subprocess

import pytest

SOURCE = pathlib.Path(os.environ.get("BCH_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
BENCH_MATRIX = SOURCE / "app" / "data" / "matrix.txt"
EXAMPLES = SOURCE / "examples"


def run_bchtool(*args, check_status=(0, 1)):
    """bchtool's exit status, standard output and standard error for the arguments."""
    tool = os.environ.get("BCHTOOL")
    if not tool:
        pytest.skip("BCHTOOL names no bchtool to compare with")
    done = subprocess.run([tool, *map(str, args)], capture_output=True, text=True)
    assert done.returncode in check_status, done.stderr
    return done.returncode, done.stdout, done.stderr


def bchtool_json(*args):
    status, out, _ = run_bchtool(*args, "--json")
    return status, json.loads(out)


def bchtool_message(*args):
    """bchtool's message for a failure, without its "bchtool: " and help line, in the words of
    the Python API: its options named as keywords ("memory=BYTES" for "--memory BYTES")."""
    from bchbench import _engine

    status, _, err = run_bchtool(*args, check_status=(2,))
    return _engine._python_words(err.splitlines()[0].removeprefix("bchtool: "))


@pytest.fixture(scope="session")
def source():
    return SOURCE
