"""Decoding arrays of blocks: the batch paths against the one-block decoders, and bad arrays."""

import json

import numpy as np
import pytest

import bchbench
from conftest import BENCH_MATRIX, EXAMPLES, run_bchtool

RNG_SEED = 2026


def near_code_blocks(code, count, rng):
    """Code blocks with 0 to 3 errors: the reference's corrections of uniform blocks are code
    blocks, and random positions are then flipped in them."""
    n = code.n
    uniform = rng.integers(0, 2**n, count, dtype=np.uint64)
    reference = bchbench.reference_decoder(code)
    blocks, reports = reference._decode_each(uniform)
    blocks = blocks[reports != reference.flagged_report]
    for _ in range(3):
        flip = rng.integers(0, n, blocks.size, dtype=np.uint64)
        keep = rng.integers(0, 2, blocks.size, dtype=np.uint64)
        blocks ^= keep << flip
    return blocks


@pytest.mark.parametrize(
    "decoder, path",
    [
        (lambda: bchbench.reference_decoder(), "bench"),
        (lambda: bchbench.decoder_under_test(BENCH_MATRIX), "bench"),
        (lambda: bchbench.decoder_under_test(EXAMPLES / "random.txt"), "bench"),
        (lambda: bchbench.decoder_under_test(EXAMPLES / "duplicate-column.txt"), "bench"),
        (lambda: bchbench.reference_decoder("bch-15-7"), "batch"),
        (lambda: bchbench.decoder_under_test(EXAMPLES / "hamming-7-4.txt", "hamming-7-4"),
         "batch"),
        (lambda: bchbench.reference_decoder("golay-24-12"), "batch"),
        (lambda: bchbench.reference_decoder("bch-63-51"), "batch"),
    ],
)
def test_a_million_blocks_decode_as_one_block_decoders_do(decoder, path):
    decoder = decoder()
    assert decoder.path == path
    n = decoder.code.n
    rng = np.random.default_rng(RNG_SEED)
    # Uniform blocks, mostly flagged, and code blocks with a few errors, mostly corrected.
    wide = rng.integers(0, 2**n, 10**6, dtype=np.uint64)
    near = near_code_blocks(decoder.code, 10**6, rng)[: 5 * 10**5]
    wide[: near.size] = near
    blocks = wide.astype(np.uint32) if n <= 32 else wide
    corrected, reports = decoder.decode(blocks)
    assert corrected.dtype == blocks.dtype and reports.dtype == np.uint8
    expected, expected_reports = decoder._decode_each(wide)
    assert np.array_equal(corrected.astype(np.uint64), expected)
    assert np.array_equal(reports, expected_reports)
    seen = set(np.unique(reports).tolist())
    assert {0, 1} <= seen <= set(range(decoder.flagged_report + 1))


def test_one_block_decoding_of_the_bench_code():
    reference = bchbench.reference_decoder()
    block = 0  # the zero block is a code block; one and two errors are corrected, three flagged
    assert reference.decode_block(block) == (0, 0)
    assert reference.decode_block(1 << 31) == (0, 1)
    assert reference.decode_block((1 << 31) | 1) == (0, 2)
    assert reference.decode_block(0b111)[1] == 3
    assert reference.flagged_report == 3


# Blocks as the window, bchtool and pagers print them: the POCSAG idle and sync words are code
# blocks, and the window's 923457F6 has one error, position 32, its first digit's top bit.
POCSAG_IDLE, POCSAG_SYNC = 0x7A89C197, 0x7CD215D8


def test_a_block_is_the_integer_its_text_reads():
    reference = bchbench.reference_decoder()
    under_test = bchbench.decoder_under_test(BENCH_MATRIX)
    words = np.array([POCSAG_IDLE, POCSAG_SYNC], dtype=np.uint32)
    for decoder in (reference, under_test):
        for word in words.tolist():
            assert decoder.decode_block(word) == (word, 0)
        corrected, reports = decoder.decode(words)
        assert np.array_equal(corrected, words) and not reports.any()
        # Position 1, the parity bit, is bit 0; position 5 bit 4.
        assert decoder.decode_block(POCSAG_IDLE ^ 1) == (POCSAG_IDLE, 1)
        assert decoder.decode_block(POCSAG_IDLE ^ 1 << 4 ^ 1 << 30) == (POCSAG_IDLE, 2)
    assert reference.decode_block(0x923457F6) == (0x123457F6, 1)
    # The reference matrix's ROM leaves position 32 uncorrected.
    assert under_test.decode_block(0x923457F6) == (0x923457F6, 3)
    assert under_test.decode(np.array([0x923457F6], dtype=np.uint32))[1][0] == 3


def matrix_file(code, path):
    """The code's parity-check matrix as a matrix file."""
    rows = ("".join(map(str, row)) for row in code.parity_check.tolist())
    path.write_text("\n".join(rows) + "\n")
    return path


def lanes_int(lanes):
    """The int of a block held as uint64 lanes, lane 0 lowest."""
    return sum(int(lane) << 64 * j for j, lane in enumerate(lanes))


def int_lanes(value, lanes):
    """A block's int as its uint64 lanes, lane 0 lowest."""
    return [value >> 64 * j & (2**64 - 1) for j in range(lanes)]


@pytest.mark.parametrize("name", ["bch-32-21", "bch-15-7", "golay-24-12", "bch-63-51",
                                  "hsiao-72-64", "hsiao-137-128", "bch-255-239"])
def test_every_path_decodes_as_bchtool_decodes_the_blocks_it_prints(name, tmp_path):
    # bchtool's word streams write a block as the hexadecimal of the integer its text reads, the
    # reference beside the decoder under test built from the matrix: the same integers here.
    code = bchbench.Code.preset(name)
    matrix = matrix_file(code, tmp_path / "m.txt")
    reference = bchbench.reference_decoder(code)
    under_test = bchbench.decoder_under_test(matrix, code)
    n = code.n
    rng = np.random.default_rng(RNG_SEED)
    if n <= 64:
        near = near_code_blocks(code, 400, rng)[:200]
        blocks = np.concatenate([near, rng.integers(0, 2**n, 100, dtype=np.uint64)])
        if n <= 32:
            blocks = blocks.astype(np.uint32)
        values = [int(b) for b in blocks]
    else:
        lanes = (n + 63) // 64
        blocks = rng.integers(0, 2**63, (300, lanes), dtype=np.uint64)
        blocks[:, -1] &= np.uint64(2 ** (n - 64 * (lanes - 1)) - 1)
        # Code blocks with a few errors: the zero block and single and double errors.
        blocks[:100] = 0
        for row in range(1, 100):
            for i in rng.integers(0, n, 1 + row % 2):
                blocks[row, i // 64] ^= np.uint64(1) << np.uint64(i % 64)
        values = [lanes_int(block) for block in blocks]
    digits = (n + 3) // 4
    stream = tmp_path / "blocks.txt"
    stream.write_text("".join(f"{v:0{digits}X}\n" for v in values))
    _, out, _ = run_bchtool("decode", "--code", name, "--json", matrix, stream)
    lines = [json.loads(line) for line in out.splitlines()[1:]]
    assert len(lines) == len(values)
    for decoder, key in ((reference, "reference"), (under_test, "underTest")):
        corrected, reports = decoder.decode(blocks)
        if n > 64:
            corrected = [lanes_int(block) for block in corrected]
        for value, line, block, report in zip(values, lines, corrected, reports):
            expected = line[key]
            assert int(block) == int(expected["block"], 16), (key, f"{value:X}")
            flagged = report == decoder.flagged_report
            assert flagged == expected["flagged"], (key, f"{value:X}")
            if not flagged:
                assert report == expected["errors"], (key, f"{value:X}")


@pytest.mark.parametrize("name, lanes", [("hsiao-72-64", 2), ("hsiao-137-128", 3),
                                         ("bch-255-239", 4), ("bch-1023-1003", 16)])
def test_lane_blocks_of_a_long_code(name, lanes, tmp_path):
    code = bchbench.Code.preset(name)
    n = code.n
    decoders = [bchbench.reference_decoder(code)]
    if n < 256:  # the ROM's one-byte entries hold the corrections of fewer than 256 positions
        decoders.append(bchbench.decoder_under_test(matrix_file(code, tmp_path / "m.txt"), code))
    for decoder in decoders:
        assert decoder.path == ("batch" if n <= 128 else "table")
        rng = np.random.default_rng(RNG_SEED)
        blocks = rng.integers(0, 2**63, (2000, lanes), dtype=np.uint64)
        blocks[:, -1] &= np.uint64(2 ** (n - 64 * (lanes - 1)) - 1)
        corrected, reports = decoder.decode(blocks)
        assert corrected.shape == (2000, lanes)
        for block, fixed, report in zip(blocks, corrected, reports):
            assert decoder.decode_block(lanes_int(block)) == (lanes_int(fixed), report)
        # A single error anywhere, the top lane's included, is put right, in a code block too.
        code_block = code.encode(int(rng.integers(0, 2**63)) << (code.k - 63))
        for i in sorted({0, 63, 64, 127, 128, n - 64, n - 1} & set(range(n))):
            one = np.array([int_lanes(1 << i, lanes), int_lanes(code_block ^ 1 << i, lanes)],
                           dtype=np.uint64)
            fixed, report = decoder.decode(one)
            assert not fixed[0].any() and lanes_int(fixed[1]) == code_block, i
            assert report.tolist() == [1, 1], i
            assert decoder.decode_block(lanes_int(one[1])) == (code_block, 1)


def test_strided_input_and_given_outputs():
    decoder = bchbench.decoder_under_test(BENCH_MATRIX)
    rng = np.random.default_rng(RNG_SEED)
    wide = rng.integers(0, 2**32, 20000, dtype=np.uint64).astype(np.uint32)
    expected, expected_reports = decoder.decode(wide)
    strided, strided_reports = decoder.decode(wide[::2])
    assert np.array_equal(strided, expected[::2]) and np.array_equal(strided_reports,
                                                                      expected_reports[::2])
    out = np.empty_like(wide)
    reports = np.empty(wide.shape, dtype=np.uint8)
    got, got_reports = decoder.decode(wide, out=out, reports=reports)
    assert got is out and got_reports is reports
    assert np.array_equal(out, expected) and np.array_equal(reports, expected_reports)
    before = wide.copy()
    decoder.decode(wide)
    assert np.array_equal(wide, before)  # the input is never written


def test_new_outputs_of_a_large_array_equal_given_ones():
    # Large enough to be decoded on several threads into the new arrays, with a short last chunk.
    for code in (None, "bch-15-7"):
        decoder = bchbench.reference_decoder(code)
        rng = np.random.default_rng(RNG_SEED)
        n = decoder.code.n
        blocks = rng.integers(0, 2**n, 2**21 + 37, dtype=np.uint64).astype(np.uint32)
        out = np.empty_like(blocks)
        reports = np.empty(blocks.shape, dtype=np.uint8)
        decoder.decode(blocks, out=out, reports=reports)
        corrected, new_reports = decoder.decode(blocks)
        assert np.array_equal(corrected, out) and np.array_equal(new_reports, reports)


def one_beyond(count, index, bit, *more):
    blocks = np.zeros(count, dtype=bit.dtype)
    for i in (index, *more):
        blocks[i] = bit
    return blocks


@pytest.mark.parametrize(
    "code, blocks, words",
    [
        (None, np.zeros(4, dtype=np.int32), "uint32"),
        (None, np.zeros((2, 2), dtype=np.uint32), "one-dimensional"),
        ("bch-15-7", np.array([0, 1 << 15], dtype=np.uint32),
         "block 1 has a 1 at bit 15 or above"),
        ("bch-15-7", one_beyond(10**5, 70001, np.uint32(1 << 31)), "block 70001 "),
        ("golay-24-12", one_beyond(10**5, 99999, np.uint32(1 << 24)), "block 99999 "),
        # The first of several, wherever the threads that decode a large array meet them.
        ("bch-15-7", one_beyond(2**21, 2**21 - 1, np.uint32(1 << 15), 300007, 1500001),
         "block 300007 "),
        ("bch-63-51", np.zeros(3, dtype=np.uint32), "uint64"),
        ("hsiao-72-64", np.zeros(3, dtype=np.uint64), r"shape \(N, 2\)"),
        ("hsiao-72-64", np.array([[0, 0], [0, 1 << 8]], dtype=np.uint64), "block 1"),
        ("hsiao-137-128", np.zeros((3, 2), dtype=np.uint64), r"shape \(N, 3\)"),
        ("hsiao-137-128", np.zeros(3, dtype=np.uint64), r"shape \(N, 3\)"),
        ("hsiao-137-128", np.array([[0, 0, 1 << 8], [0, 0, 1 << 9]], dtype=np.uint64),
         "block 1 has a 1 at bit 137"),
        ("bch-255-239", np.zeros((3, 3), dtype=np.uint64), r"shape \(N, 4\)"),
        ("bch-255-239", np.array([[0, 0, 0, 1 << 63]], dtype=np.uint64),
         "block 0 has a 1 at bit 255"),
    ],
)
def test_bad_blocks_raise_value_error(code, blocks, words):
    with pytest.raises(ValueError, match=words):
        bchbench.reference_decoder(code).decode(blocks)


def test_outputs_sharing_memory_with_the_blocks_or_each_other_are_refused():
    # Byte views of one buffer: out, reports and the blocks each overlapping another, on the
    # batch path, the table path and two-lane blocks; the arrays are left as they were.
    for code, dtype, shape in ((None, np.uint32, (8,)), ("golay-24-12", np.uint32, (8,)),
                               ("bch-63-51", np.uint64, (8,)), ("hsiao-72-64", np.uint64, (8, 2))):
        decoder = bchbench.reference_decoder(code)
        size = int(np.prod(shape)) * np.dtype(dtype).itemsize
        memory = np.zeros(3 * size, dtype=np.uint8)
        blocks = memory[:size].view(dtype).reshape(shape)
        out = memory[size:2 * size].view(dtype).reshape(shape)
        blocks[...] = 7  # blocks with errors, so that a decode would write
        before = memory.copy()
        cases = [
            (dict(out=blocks), "out overlaps the blocks"),
            (dict(reports=memory[size - 4:size + 4]), "reports overlaps the blocks"),
            (dict(out=out, reports=memory[size:size + 8]), "reports overlaps out"),
            (dict(out=out, reports=memory[2 * size - 8:2 * size]), "reports overlaps out"),
        ]
        for kwargs, says in cases:
            with pytest.raises(ValueError, match=says):
                decoder.decode(blocks, **kwargs)
            assert np.array_equal(memory, before), (code, says)
        # Outputs side by side in one buffer, sharing no byte, are taken.
        corrected, reports = decoder.decode(blocks, out=out, reports=memory[2 * size:2 * size + 8])
        assert corrected is out and reports.base is not None


def test_bad_outputs_raise_value_error():
    decoder = bchbench.reference_decoder()
    blocks = np.zeros(8, dtype=np.uint32)
    with pytest.raises(ValueError, match="shape"):
        decoder.decode(blocks, out=np.zeros(7, dtype=np.uint32))
    with pytest.raises(ValueError, match="uint8"):
        decoder.decode(blocks, reports=np.zeros(8, dtype=np.int64))
    with pytest.raises(ValueError, match="int of 0 to 2\\*\\*32 - 1"):
        decoder.decode_block(1 << 32)


def test_threads_share_a_decoder():
    # decode releases the GIL: threads run the one decoder at once, each on its own arrays.
    from concurrent.futures import ThreadPoolExecutor

    decoder = bchbench.decoder_under_test(EXAMPLES / "random.txt")
    rng = np.random.default_rng(RNG_SEED)
    arrays = [rng.integers(0, 2**32, 2 * 10**5, dtype=np.uint64).astype(np.uint32)
              for _ in range(4)]
    expected = [decoder.decode(blocks) for blocks in arrays]
    with ThreadPoolExecutor(4) as pool:
        got = list(pool.map(decoder.decode, arrays * 4))
    for i, (corrected, reports) in enumerate(got):
        assert np.array_equal(corrected, expected[i % 4][0])
        assert np.array_equal(reports, expected[i % 4][1])


def test_one_block_is_any_integer_but_a_bool():
    decoder = bchbench.reference_decoder()
    for block in (np.uint32(POCSAG_IDLE ^ 1), np.int64(POCSAG_IDLE ^ 1), np.uint64(POCSAG_IDLE ^ 1)):
        assert decoder.decode_block(block) == (POCSAG_IDLE, 1)
    for block in (True, np.bool_(True), 1.0, np.float64(1), "1"):
        with pytest.raises(TypeError, match="a block is an int"):
            decoder.decode_block(block)
