"""Codes: their sizes, matrix, distance and exact weight distribution."""

import errno
import os

import numpy as np
import pytest

import bchbench
from conftest import BENCH_MATRIX, EXAMPLES


@pytest.mark.parametrize(
    "make, n, k, d",
    [
        (lambda: bchbench.Code.preset("bch-32-21"), 32, 21, 6),
        (lambda: bchbench.Code.preset("golay-24-12"), 24, 12, 8),
        (lambda: bchbench.Code.preset("hsiao-72-64"), 72, 64, 4),
        (lambda: bchbench.Code.from_polynomial(0x1539, 63), 63, 51, 5),
        (lambda: bchbench.Code.from_matrix_file(str(EXAMPLES / "hamming-7-4.txt")), 7, 4, 3),
        (lambda: bchbench.Code.named("poly:0xB,7,+parity"), 8, 4, 4),
    ],
)
def test_sizes_and_distance(make, n, k, d):
    code = make()
    assert (code.n, code.k, code.r, code.minimum_distance) == (n, k, n - k, d)
    assert code.correctable == (d - 1) // 2
    a = code.weight_distribution()
    assert len(a) == n + 1 and a[0] == 1 and min(w for w in range(1, n + 1) if a[w]) == d
    assert sum(a) == 2**k and all(type(x) is int for x in a)


def test_weight_distribution_is_exact_beyond_64_bits():
    # 2^64 code blocks: any trip through a double or an int64 would lose the low digits.
    a = bchbench.Code.preset("hsiao-72-64").weight_distribution()
    assert sum(a) == 2**64
    # Every column has odd weight, so a block of odd weight has a nonzero syndrome.
    assert not any(a[1::2])
    assert a[36] % 2**20 != 0 and a[36] > 2**60


def test_the_bench_code_three_ways():
    preset = bchbench.Code.preset("bch-32-21")
    poly = bchbench.Code.from_polynomial(0x769, 31, extend=True)
    from_file = bchbench.Code.from_matrix_file(str(BENCH_MATRIX))
    assert np.array_equal(preset.parity_check, poly.parity_check)
    assert np.array_equal(preset.parity_check, from_file.parity_check)
    assert preset.is_bench_code and poly.is_bench_code and from_file.is_bench_code
    assert not bchbench.Code.preset("bch-15-7").is_bench_code
    assert poly.spec == "poly:0x769,31,+parity"


def test_parity_check_reads_the_file_with_position_1_at_the_left():
    code = bchbench.Code.from_matrix_file(str(EXAMPLES / "hamming-7-4.txt"))
    rows = [line for line in (EXAMPLES / "hamming-7-4.txt").read_text().splitlines()
            if line and not line.startswith(";")]
    assert code.parity_check.dtype == np.uint8
    assert ["".join(map(str, row)) for row in code.parity_check] == rows


@pytest.mark.parametrize(
    "make, error, words",
    [
        (lambda: bchbench.Code.preset("bch-99-1"), ValueError, "bch-32-21"),
        (lambda: bchbench.Code.from_polynomial(0x768, 31), ValueError, "constant term"),
        (lambda: bchbench.Code.from_polynomial(0x769, 30), ValueError, "divide"),
        (lambda: bchbench.Code.named("no-such-code"), ValueError, "no preset and no file"),
        (lambda: bchbench.Code.from_polynomial(0x3, 1025), ValueError, "beyond 1024 positions"),
    ],
)
def test_bad_codes_raise_value_error(make, error, words):
    with pytest.raises(error, match=words):
        make()


def test_bad_matrix_files_raise_os_error_naming_the_file(tmp_path):
    missing = tmp_path / "missing.txt"
    with pytest.raises(OSError) as caught:
        bchbench.Code.from_matrix_file(str(missing))
    assert caught.value.filename == str(missing)
    assert "cannot open for reading" in str(caught.value)

    ragged = tmp_path / "ragged.txt"
    ragged.write_text("0010111\n01011101\n1001011\n")
    with pytest.raises(OSError) as caught:
        bchbench.Code.from_matrix_file(str(ragged))
    assert caught.value.filename == str(ragged)
    assert str(caught.value) == (
        f'File "{ragged}": line 2 has 8 binary digits where the first data line, line 1, has 7')


def test_a_file_the_system_refuses_is_the_os_error_open_raises(tmp_path):
    # A missing file, and a name through a file as if it were a directory (refused to root too):
    # the OSError subclass and errno open() gives, the file in filename, bchtool's message.
    plain = tmp_path / "plain.txt"
    plain.write_text("0\n")
    rom = tmp_path / "rom.bin"
    rom.write_bytes(bchbench.rom(BENCH_MATRIX, format="bin"))
    for missing, kind, code in ((tmp_path / "missing.bin", FileNotFoundError, errno.ENOENT),
                                (plain / "x.bin", NotADirectoryError, errno.ENOTDIR)):
        with pytest.raises(OSError) as opened:
            open(missing)
        assert type(opened.value) is kind
        for call in (lambda: bchbench.Code.from_matrix_file(missing),
                     lambda: bchbench.decoder_under_test(missing),
                     lambda: bchbench.compare(missing),
                     lambda: bchbench.rom(missing, format="mif"),
                     lambda: bchbench.decoder_under_test(BENCH_MATRIX, rom=missing),
                     lambda: bchbench.survey(BENCH_MATRIX, rom=rom, rom_b=missing)):
            with pytest.raises(kind) as caught:
                call()
            error = caught.value
            assert isinstance(error, bchbench.FileError)
            assert error.errno == code and error.strerror == os.strerror(code)
            assert error.filename == str(missing)
            assert str(error).startswith(f'File "{missing}": cannot open ')
    # A malformed file is a FileError with no errno.
    with pytest.raises(bchbench.FileError) as caught:
        bchbench.Code.from_matrix_file(plain)
    assert caught.value.errno is None and caught.value.filename == str(plain)


def test_files_are_taken_as_str_bytes_or_path_like():
    for name in (str(EXAMPLES / "hamming-7-4.txt"), EXAMPLES / "hamming-7-4.txt",
                 os.fsencode(EXAMPLES / "hamming-7-4.txt")):
        assert bchbench.Code.from_matrix_file(name).n == 7
        assert bchbench.Code.named(name).k == 4
        code = bchbench.Code.preset("hamming-7-4")
        assert bchbench.Decoder.under_test(code, name).decode_block(0b1) == (0, 1)
        assert bchbench.decoder_under_test(name, code).origin == "matrix"
        assert bchbench.rom(name, code, format="mem") == bchbench.rom(os.fsdecode(name), code,
                                                                      format="mem")
    with pytest.raises(TypeError):
        bchbench.Code.from_matrix_file(7)
    with pytest.raises(TypeError):
        bchbench.Code.from_polynomial(0x769, 31, extend=2)
    assert bchbench.Code.from_polynomial(np.int64(0x769), np.uint8(31), np.bool_(True)).n == 32
