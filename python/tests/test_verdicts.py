"""The verdicts and the ROM equal what bchtool prints and writes, and fail as bchtool fails."""

import numpy as np
import pytest

import bchbench
from conftest import BENCH_MATRIX, EXAMPLES, bchtool_json, bchtool_message, run_bchtool

HAMMING = EXAMPLES / "hamming-7-4.txt"
HSIAO = EXAMPLES / "hsiao-72-64.txt"


@pytest.mark.parametrize(
    "matrix", [BENCH_MATRIX, EXAMPLES / "random.txt", EXAMPLES / "duplicate-column.txt",
               EXAMPLES / "zero-column.txt"])
def test_compare_and_survey_of_the_example_matrices(matrix):
    for verdict, command in ((bchbench.compare, "compare"), (bchbench.survey, "survey")):
        result = verdict(matrix)
        status, expected = bchtool_json(command, matrix)
        assert result == expected and result.status == status


@pytest.mark.parametrize(
    "matrix, code",
    [(HAMMING, "hamming-7-4"), (HSIAO, "hsiao-72-64"), (BENCH_MATRIX, "bch-32-21")])
def test_verdicts_of_other_codes(matrix, code):
    for verdict, command in ((bchbench.compare, "compare"), (bchbench.survey, "survey")):
        result = verdict(matrix, bchbench.Code.preset(code))
        status, expected = bchtool_json(command, matrix, "--code", code)
        assert result == expected and result.status == status
    result = bchbench.curve(matrix, code, p=(1e-4, 0.1), per_decade=3)
    _, expected = bchtool_json("curve", matrix, "--code", code, "--p", "1e-4", "0.1",
                               "--per-decade", "3")
    assert result == expected


def test_a_code_from_a_file_is_named_as_bchtool_names_it():
    code = bchbench.Code.from_matrix_file(str(HAMMING))
    result = bchbench.compare(HAMMING, code, strict=True)
    status, expected = bchtool_json("compare", HAMMING, "--code", HAMMING, "--strict")
    assert result == expected and result["code"]["name"] == f'of "{HAMMING}"'


def test_exact_counts_stay_python_ints():
    # 2^72 received blocks: beyond every fixed-width integer and every double's 53 bits.
    result = bchbench.compare(HSIAO, "hsiao-72-64")
    assert result["total"]["blocks"] == 2**72
    assert type(result["total"]["agree"]) is int
    rows = result.columns("byReferenceResult")
    assert rows["blocks"].dtype == object and sum(rows["blocks"]) == 2**72


def test_curve_and_simulate_of_the_bench(tmp_path):
    curve = bchbench.curve(BENCH_MATRIX, ebn0=(0, 12, 0.5))
    assert curve == bchtool_json("curve", BENCH_MATRIX, "--ebn0", 0, 12, 0.5)[1]
    points = curve.columns("points")
    assert points["ebN0Db"].dtype.kind == "f" and points["ebN0Db"].size == 25
    assert (points["reference.frame"][1:] < points["reference.frame"][:-1]).all()

    result = bchbench.simulate(BENCH_MATRIX, p=0.02, frames=10**5, seed=7, threads=2)
    expected = bchtool_json("simulate", BENCH_MATRIX, "--p", 0.02, "--frames", "1e5", "--seed",
                            7, "--threads", 2)[1]
    assert result == expected
    # A matrix of bch-15-7's shape: the bench's first 8 rows, cut to their first 15 digits.
    rows = [line for line in BENCH_MATRIX.read_text().splitlines() if line and line[0] != ";"]
    cut = tmp_path / "bch-15-7.txt"
    cut.write_text("".join(row[:15] + "\n" for row in rows[:8]))
    coded = bchbench.simulate(cut, "bch-15-7", p=0.02, frames=10**4, seed=7, threads=1)
    assert coded == bchtool_json("simulate", cut, "--code", "bch-15-7", "--p", 0.02,
                                 "--frames", "1e4", "--seed", 7, "--threads", 1)[1]


@pytest.mark.parametrize(
    "code, matrix, format, layout, split",
    [
        (None, BENCH_MATRIX, "bin", "2x2kx8", False),
        (None, BENCH_MATRIX, "asm", "2x2kx8", False),
        (None, EXAMPLES / "random.txt", "ihex", "2kx16", False),
        (None, BENCH_MATRIX, "mem", "2x2kx8", True),
        ("hsiao-72-64", HSIAO, "coe", "2x2kx8", False),
    ],
)
def test_rom_equals_the_files_bchtool_writes(tmp_path, code, matrix, format, layout, split):
    out = tmp_path / f"rom.{format}"
    args = ["rom", matrix, out, "--format", format, "--layout", layout]
    args += ["--split"] if split else []
    args += ["--code", code] if code else []
    run_bchtool(*args, check_status=(0,))
    result = bchbench.rom(matrix, code, format=format, layout=layout, split=split)
    if split:
        assert set(result) == {"_a", "_b"}
        for suffix, contents in result.items():
            assert contents == (tmp_path / f"rom{suffix}.{format}").read_text()
    elif format == "bin":
        assert isinstance(result, bytes) and result == out.read_bytes()
    else:
        assert isinstance(result, str)
        assert result.encode() == out.read_bytes()  # asm's CR LF kept


@pytest.mark.parametrize(
    "call, args",
    [
        (lambda: bchbench.curve(BENCH_MATRIX, p=(0.1, 0.7, 0.1)),
         ["curve", BENCH_MATRIX, "--p", "0.1", "0.7", "0.1"]),
        (lambda: bchbench.curve(BENCH_MATRIX, ebn0=(3, 1, 0.5)),
         ["curve", BENCH_MATRIX, "--ebn0", "3", "1", "0.5"]),
        (lambda: bchbench.simulate(BENCH_MATRIX, p=0.01, confidence=1.5),
         ["simulate", BENCH_MATRIX, "--p", "0.01", "--confidence", "1.5"]),
        (lambda: bchbench.compare(HSIAO, "hsiao-72-64", memory=1000),
         ["compare", HSIAO, "--code", "hsiao-72-64", "--memory", "1000"]),
        (lambda: bchbench.rom(BENCH_MATRIX, format="hex"),
         ["rom", BENCH_MATRIX, "out.hex", "--format", "hex"]),
        (lambda: bchbench.rom(HSIAO, "hsiao-72-64", format="asm"),
         ["rom", HSIAO, "out.asm", "--format", "asm", "--code", "hsiao-72-64"]),
    ],
)
def test_bad_input_raises_value_error_with_bchtool_message(tmp_path, monkeypatch, call, args):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(ValueError) as caught:
        call()
    assert str(caught.value) == bchtool_message(*args)


@pytest.mark.parametrize("verdict", [bchbench.compare, bchbench.survey])
def test_bad_matrix_files_raise_os_error_with_bchtool_message(tmp_path, verdict):
    for matrix in (EXAMPLES / "short-line.txt", tmp_path / "missing.txt", tmp_path):
        with pytest.raises(OSError) as caught:
            verdict(matrix)
        assert caught.value.filename == str(matrix)
        assert str(caught.value) == bchtool_message(verdict.__name__, matrix)
    with pytest.raises(OSError) as caught:
        bchbench.decoder_under_test(EXAMPLES / "short-line.txt")
    assert str(caught.value) == bchtool_message("compare", EXAMPLES / "short-line.txt")


def test_numbers_are_any_python_or_numpy_number_and_flags_only_bools():
    plain = bchbench.simulate(BENCH_MATRIX, p=0.01, frames=2000, seed=7, threads=1)
    numpy = bchbench.simulate(BENCH_MATRIX, p=np.float64(0.01), frames=np.int64(2000),
                              seed=np.uint8(7), threads=np.int32(1))
    assert numpy == plain
    curve = bchbench.curve(BENCH_MATRIX, p=(np.float32(1e-3), 0.1), per_decade=np.int64(2))
    assert curve == bchbench.curve(BENCH_MATRIX, p=(float(np.float32(1e-3)), 0.1), per_decade=2)
    assert bchbench.compare(BENCH_MATRIX, strict=np.bool_(True)).status == 1
    for call in (lambda: bchbench.compare(BENCH_MATRIX, strict="no"),
                 lambda: bchbench.compare(BENCH_MATRIX, strict=0),
                 lambda: bchbench.simulate(BENCH_MATRIX, p=0.01, gaussian=1),
                 lambda: bchbench.rom(BENCH_MATRIX, format="mif", split="yes"),
                 lambda: bchbench.simulate(BENCH_MATRIX, p=0.01, frames=1000.0),
                 lambda: bchbench.simulate(BENCH_MATRIX, p=True),
                 lambda: bchbench.curve(BENCH_MATRIX, ebn0="0 12 1")):
        with pytest.raises(TypeError):
            call()


@pytest.mark.parametrize(
    "call, words",
    [
        (lambda: bchbench.compare(BENCH_MATRIX, code="nope:"), 'code "nope:": no preset'),
        (lambda: bchbench.curve(BENCH_MATRIX, ebn0=(1, 2)), "ebn0 is (FROM, TO, STEP)"),
        (lambda: bchbench.curve(BENCH_MATRIX, p=(0.1, 0.01)), "p=(FROM, TO) needs per_decade"),
        (lambda: bchbench.simulate(BENCH_MATRIX, p=0.01, frames=0), "frames: 0 is less than 1"),
        (lambda: bchbench.compare(HSIAO, "hsiao-72-64", memory=1000), "memory=BYTES raises"),
        (lambda: bchbench.decoder_under_test(BENCH_MATRIX, layout="4kx8"), "layout requires rom"),
        (lambda: bchbench.survey(BENCH_MATRIX, rom=BENCH_MATRIX, rom_format="hex"),
         "rom_format: unknown format"),
    ],
)
def test_no_message_names_a_command_line_option(call, words):
    with pytest.raises(ValueError) as caught:
        call()
    assert words in str(caught.value) and "--" not in str(caught.value)
