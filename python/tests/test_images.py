"""ROM images read back: decoded as the matrix's own ROM, judged as bchtool judges them, and
refused with bchtool's messages."""

import numpy as np
import pytest

import bchbench
from conftest import BENCH_MATRIX, EXAMPLES, bchtool_json, bchtool_message, run_bchtool

HAMMING = EXAMPLES / "hamming-7-4.txt"
HSIAO = EXAMPLES / "hsiao-72-64.txt"


def write_image(directory, matrix, code, format, layout, split, writer, name="rom"):
    """The image's files, written by bchbench.rom or by bchtool rom; the keywords that name it."""
    out = directory / f"{name}.{format}"
    if writer == "bchtool":
        args = ["rom", matrix, out, "--format", format, "--layout", layout]
        args += (["--split"] if split else []) + (["--code", code] if code else [])
        run_bchtool(*args, check_status=(0,))
    else:
        contents = bchbench.rom(matrix, code, format=format, layout=layout, split=split)
        parts = contents if split else {"": contents}
        for suffix, data in parts.items():
            path = directory / f"{name}{suffix}.{format}"
            path.write_bytes(data if isinstance(data, bytes) else data.encode())  # asm's CR LF
    if split:
        return {"rom": directory / f"{name}_a.{format}",
                "rom_b": directory / f"{name}_b.{format}", "layout": layout}
    return {"rom": out, "layout": layout}


def sample_blocks(n, count, rng):
    """Uniform blocks, and blocks of 1 to 3 ones, whose syndromes are those the ROM corrects; in
    the array type of an n-position code."""
    lanes = 1 if n <= 64 else 2
    blocks = np.empty((count, lanes), dtype=np.uint64)
    for lane in range(lanes):
        blocks[:, lane] = rng.integers(0, 2 ** min(64, n - 64 * lane), count, dtype=np.uint64)
    light = blocks[: count // 2]
    light[:] = 0
    rows = np.arange(light.shape[0])
    for _ in range(3):
        index = rng.integers(0, n, rows.size)
        light[rows, index // 64] |= np.uint64(1) << (index % 64).astype(np.uint64)
    if n > 64:
        return blocks
    return blocks[:, 0].astype(np.uint32) if n <= 32 else blocks[:, 0].copy()


@pytest.mark.parametrize(
    "matrix, code, format, layout, split, writer",
    [
        (BENCH_MATRIX, None, "bin", "2x2kx8", False, "bchbench"),
        (BENCH_MATRIX, None, "ihex", "2kx16", False, "bchtool"),
        (BENCH_MATRIX, None, "mem", "2x2kx8", True, "bchbench"),
        (BENCH_MATRIX, None, "asm", "2x2kx8", False, "bchtool"),
        (EXAMPLES / "random.txt", None, "mif", "4kx8", False, "bchtool"),
        (EXAMPLES / "duplicate-column.txt", "bch-32-21", "c", "2x2kx8", False, "bchbench"),
        (HAMMING, "hamming-7-4", "coe", "2x2kx8", False, "bchbench"),
        (HSIAO, "hsiao-72-64", "vhdl", "2x2kx8", False, "bchtool"),
    ],
)
def test_an_image_read_back_decodes_as_the_matrix_rom(
    tmp_path, matrix, code, format, layout, split, writer
):
    image = write_image(tmp_path, matrix, code, format, layout, split, writer)
    own = bchbench.decoder_under_test(matrix, code)
    read = bchbench.decoder_under_test(matrix, code, **image)
    assert (read.origin, own.origin) == ("rom-image", "matrix")
    assert read.path == own.path
    blocks = sample_blocks(own.code.n, 10**5, np.random.default_rng(21))
    corrected, reports = read.decode(blocks)
    expected, expected_reports = own.decode(blocks)
    assert np.array_equal(corrected, expected) and np.array_equal(reports, expected_reports)
    assert {0, 1} <= set(np.unique(reports).tolist()) <= set(range(own.flagged_report + 1))


def test_a_format_named_for_a_file_whose_name_does_not_show_it(tmp_path):
    (tmp_path / "dump.txt").write_text(bchbench.rom(BENCH_MATRIX, format="vhdl"))
    read = bchbench.decoder_under_test(BENCH_MATRIX, rom=tmp_path / "dump.txt", rom_format="vhdl")
    assert read.description == f"ROM image {tmp_path / 'dump.txt'} (vhdl, 2x2kx8)"
    blocks = sample_blocks(32, 10**4, np.random.default_rng(5))
    own = bchbench.decoder_under_test(BENCH_MATRIX)
    assert np.array_equal(read.decode(blocks)[0], own.decode(blocks)[0])


def single_error_entry(contents):
    """A syndrome whose entries name one position (a single error's) in a 2x2kx8 bin image."""
    a, b = contents[:2048], contents[2048:]
    return next(s for s in range(1, 2048) if a[s] != 0 and b[s] == 0)


@pytest.mark.parametrize("matrix", [BENCH_MATRIX, EXAMPLES / "random.txt"])
def test_one_changed_entry_moves_the_verdicts_as_bchtool_judges_it(tmp_path, matrix):
    contents = bytearray(bchbench.rom(matrix, format="bin"))
    s = single_error_entry(contents)
    position = contents[s]
    contents[s] = 1 if position != 1 else 2
    image = tmp_path / "changed.bin"
    image.write_bytes(bytes(contents))

    # The block of that one error is now corrected at the other position, by both paths.
    changed = bchbench.decoder_under_test(matrix, rom=image)
    block = 1 << (position - 1)
    assert bchbench.decoder_under_test(matrix).decode_block(block) == (0, 1)
    assert changed.decode_block(block) == (block ^ 1 << (contents[s] - 1), 1)
    blocks = sample_blocks(32, 10**4, np.random.default_rng(3))
    each, each_reports = changed._decode_each(blocks.astype(np.uint64))
    corrected, reports = changed.decode(blocks)
    assert np.array_equal(corrected, each) and np.array_equal(reports, each_reports)

    result = bchbench.compare(matrix, rom=image)
    status, expected = bchtool_json("compare", matrix, "--rom", image)
    assert result == expected and result.status == status
    assert result["decoderUnderTest"]["description"] == changed.description
    own = bchbench.compare(matrix)
    assert "decoderUnderTest" not in own
    if matrix == BENCH_MATRIX:  # its ROM corrected that single error: the whole class now disagrees
        assert result["total"]["agree"] == own["total"]["agree"] - 2**21


def test_every_verdict_of_an_image_equals_bchtool(tmp_path):
    image = write_image(tmp_path, BENCH_MATRIX, None, "mem", "2x2kx8", True, "bchtool")
    files = ["--rom", image["rom"], "--rom-b", image["rom_b"]]
    assert bchbench.survey(BENCH_MATRIX, **image) == bchtool_json("survey", BENCH_MATRIX, *files)[1]
    curve = bchbench.curve(BENCH_MATRIX, p=(1e-3, 0.1), per_decade=2, **image)
    assert curve == bchtool_json("curve", BENCH_MATRIX, "--p", "1e-3", "0.1", "--per-decade", 2,
                                 *files)[1]
    simulated = bchbench.simulate(BENCH_MATRIX, p=0.02, frames=10**4, seed=9, threads=1, **image)
    assert simulated == bchtool_json("simulate", BENCH_MATRIX, "--p", 0.02, "--frames", "1e4",
                                     "--seed", 9, "--threads", 1, *files)[1]
    coded = write_image(tmp_path, HAMMING, "hamming-7-4", "coe", "2x2kx8", False, "bchbench")
    result = bchbench.compare(HAMMING, "hamming-7-4", **coded)
    status, expected = bchtool_json("compare", HAMMING, "--code", "hamming-7-4", "--rom",
                                    coded["rom"])
    assert result == expected and result.status == status


def broken_images(directory):
    """Images that are not the bench's ROM, each with bchtool's options naming it."""
    good = bchbench.rom(BENCH_MATRIX, format="mem")
    lines = good.splitlines(keepends=True)
    (directory / "short.bin").write_bytes(bchbench.rom(BENCH_MATRIX, format="bin")[:-1])
    (directory / "digit.mem").write_text("".join(lines[:5] + ["0g\n"] + lines[6:]))
    (directory / "wide.mem").write_text("".join(lines[:7] + ["1ff\n"] + lines[8:]))
    (directory / "folder.bin").mkdir()
    return [
        {"rom": directory / "short.bin"},
        {"rom": directory / "digit.mem"},
        {"rom": directory / "wide.mem"},
        {"rom": directory / "missing.bin"},
        {"rom": directory / "folder.bin"},
    ]


def options_of(image):
    return [f"--{name.replace('_', '-')}={value}" for name, value in image.items()]


def test_a_broken_or_unreadable_image_raises_os_error_with_bchtool_message(tmp_path):
    for image in broken_images(tmp_path):
        message = bchtool_message("compare", BENCH_MATRIX, *options_of(image))
        for call in (bchbench.decoder_under_test, bchbench.compare):
            with pytest.raises(OSError) as caught:
                call(BENCH_MATRIX, **image)
            assert str(caught.value) == message
            assert caught.value.filename == str(image["rom"])
    assert "line 6: " in bchtool_message("compare", BENCH_MATRIX, "--rom", tmp_path / "digit.mem")


@pytest.mark.parametrize(
    "image",
    [
        {"rom": "-"},
        {"rom": "rom.bin", "rom_format": "hex"},
        {"rom": "rom.bin", "layout": "8kx8"},
        {"rom": "rom.dump"},
        {"layout": "4kx8"},
        {"rom_b": "b.bin"},
    ],
)
def test_bad_image_options_raise_value_error_with_bchtool_message(tmp_path, monkeypatch, image):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "rom.bin").write_bytes(bchbench.rom(BENCH_MATRIX, format="bin"))
    message = bchtool_message("compare", BENCH_MATRIX, *options_of(image))
    for call in (bchbench.decoder_under_test, bchbench.survey):
        with pytest.raises(ValueError) as caught:
            call(BENCH_MATRIX, **image)
        assert str(caught.value) == message


def test_an_empty_image_name_is_refused_rather_than_read_as_no_image():
    for image in ({"rom": ""}, {"rom": "rom.bin", "rom_b": ""}):
        with pytest.raises(ValueError, match="no file name is set for the ROM image"):
            bchbench.compare(BENCH_MATRIX, **image)
