"""Encoding, syndromes, the generator and codes from arrays; codes' equality, hashing, pickling."""

import os
import pickle
import re
import subprocess

import numpy as np
import pytest

import bchbench
from conftest import BENCH_MATRIX, EXAMPLES, run_bchtool

CODES = [
    lambda: bchbench.Code.preset("bch-32-21"),
    lambda: bchbench.Code.preset("hamming-7-4"),
    lambda: bchbench.Code.preset("golay-24-12"),
    lambda: bchbench.Code.preset("hsiao-72-64"),
    lambda: bchbench.Code.preset("hsiao-137-128"),
    lambda: bchbench.Code.preset("bch-255-239"),
    lambda: bchbench.Code.from_polynomial(0x1539, 63),
    lambda: bchbench.Code.from_matrix_file(EXAMPLES / "hamming-7-4.txt"),
    lambda: bchbench.Code.named("poly:0xB,7,+parity"),
]


def random_data(code, count, rng):
    """Random data words of the code as encode takes them: ints below 2^k, in lanes beyond 64."""
    if code.k <= 64:
        return rng.integers(0, 2**code.k, count, dtype=np.uint64, endpoint=False)
    return bchbench.pack(rng.integers(0, 2, (count, code.k), dtype=np.uint8))


@pytest.mark.parametrize("make", CODES)
def test_generator_parity_check_and_encode_agree(make):
    code = make()
    h, g = code.parity_check.astype(int), code.generator.astype(int)
    assert g.shape == (code.k, code.n) and code.generator.dtype == np.uint8
    assert not (h @ g.T % 2).any()
    assert np.linalg.matrix_rank(g) == code.k  # over the reals a lower bound of the GF(2) rank
    # Systematic on the data positions: row i has its 1 at data_positions[i] and at no other.
    data = [p - 1 for p in code.data_positions]
    assert (g[:, data] == np.eye(code.k, dtype=int)).all()

    rng = np.random.default_rng(5)
    words = random_data(code, 1000, rng)
    blocks = code.encode(words)
    assert not code.syndrome(blocks).any()
    # The block of a data word is its text times the generator, the block read position 1 first.
    text = bchbench.unpack(words, code.k).astype(int)
    assert (bchbench.unpack(blocks, code.n) == (text @ g % 2)[:, ::-1]).all()
    # The same through bit arrays and one int at a time.
    assert (code.encode(text.astype(np.uint8)) == bchbench.unpack(blocks, code.n)).all()
    first = int(words[0]) if code.k <= 64 else sum(
        int(lane) << 64 * j for j, lane in enumerate(words[0]))
    block = code.encode(first)
    assert code.syndrome(block) == 0
    assert bchbench.pack(bchbench.unpack(block, code.n)).tolist() == np.asarray(blocks[0]).tolist()


def test_the_bench_code_puts_the_data_word_above_the_checks():
    code = bchbench.Code.preset("bch-32-21")
    assert code.data_positions == tuple(range(32, 11, -1))
    assert code.encode(0x0F4E2E) >> 11 == 0x0F4E2E
    # The syndrome of a single error is the column of its position, row 1 the top bit.
    h = code.parity_check
    for position in (1, 12, 32):
        column = int("".join(map(str, h[:, position - 1])), 2)
        assert code.syndrome(1 << (position - 1)) == column
    bits = bchbench.unpack(np.array([1 << 31], dtype=np.uint32), 32)
    assert (code.syndrome(bits) == h[:, 31]).all()


def test_encode_matches_bchtool_for_a_matrix_file():
    # bchtool encode --code FILE: data words in hexadecimal, msb-first, one block a line.
    matrix = EXAMPLES / "hamming-7-4.txt"
    code = bchbench.Code.from_matrix_file(matrix)
    _, out, _ = run_bchtool("check", matrix, "--code", matrix, check_status=(0, 1))
    listed = next(line for line in out.splitlines() if line.startswith("Data:"))
    assert f"data bit 0 (an msb-first data word's most significant bit) at " \
           f"{code.data_positions[0]}" in listed
    done = subprocess.run([os.environ["BCHTOOL"], "encode", "--code", str(matrix)],
                          input="".join(f"{d:x}\n" for d in range(16)), capture_output=True,
                          text=True, check=True)
    blocks = [int(line, 16) for line in done.stdout.splitlines() if not line.startswith("#")]
    assert blocks == [code.encode(d) for d in range(16)]


@pytest.mark.parametrize(
    "data, error",
    [
        (2**21, re.escape("0 to 2**21 - 1")),
        (-1, re.escape("0 to 2**21 - 1")),
        (np.array([2**21], dtype=np.uint32), "beyond its 21 bits"),
        (np.array([1.0]), "integer type"),
        (np.zeros((3, 20), dtype=np.uint8), r"\(\.\.\., 21\)"),
        (np.full((1, 21), 2, dtype=np.uint8), "only 0 and 1"),
    ],
)
def test_encode_refuses_data_words_that_do_not_fit(data, error):
    with pytest.raises(ValueError, match=error):
        bchbench.Code.preset("bch-32-21").encode(data)


def test_from_parity_check_is_the_code_of_its_rows():
    bench = bchbench.Code.preset("bch-32-21")
    h = bench.parity_check
    # Rows added into each other and reordered: the same row space, the same code.
    mixed = h.copy()
    mixed[0] ^= mixed[3]
    mixed = mixed[::-1].copy()
    code = bchbench.Code.from_parity_check(mixed)
    assert code == bench and hash(code) == hash(bench)
    assert code.minimum_distance == 6 and code.spec == ""
    assert bchbench.Code.from_parity_check(mixed.astype(float)) == bench  # np.eye's floats too
    # The code of an array is judged like any other, as a matrix file of its rows is (without
    # the preset's hardware: its ROM reads every position).
    assert bchbench.survey(BENCH_MATRIX, code=code)["byWeight"] == \
        bchbench.survey(BENCH_MATRIX, code=BENCH_MATRIX)["byWeight"]
    on_two, on_one = (bchbench.survey(BENCH_MATRIX, code=code, threads=t) for t in (2, 1))
    assert (on_two["byWeight"], on_two["byBurst"]) == (on_one["byWeight"], on_one["byBurst"])
    assert bchbench.decoder_under_test(BENCH_MATRIX, code).code == bench
    for bad, error in [
        (h[:1, 0], r"shape \(r, n\)"),
        (np.vstack([h, h[:1]]), "independent|rank"),
        (h * 2, "only 0 and 1"),
    ]:
        with pytest.raises(ValueError, match=error):
            bchbench.Code.from_parity_check(bad)


def test_equality_is_the_set_of_code_blocks_on_the_positions():
    bench = bchbench.Code.preset("bch-32-21")
    same = [
        bchbench.Code.from_polynomial(0x769, 31, extend=True),
        bchbench.Code.named("poly:0x769,31,+parity"),
        bchbench.Code.from_matrix_file(BENCH_MATRIX),
        bchbench.Code.from_parity_check(bench.parity_check),
    ]
    for code in same:
        assert code == bench and hash(code) == hash(bench)
    assert len({bench, *same}) == 1
    hamming = bchbench.Code.preset("hamming-7-4")
    # The positions count: the same matrix with two columns swapped is another set of blocks.
    swapped = hamming.parity_check[:, [1, 0, *range(2, 7)]].copy()
    others = [
        hamming,
        bchbench.Code.from_polynomial(0x769, 31),
        bchbench.Code.from_parity_check(swapped),
    ]
    assert all(code != bench for code in others)
    assert bchbench.Code.from_parity_check(swapped) != hamming
    assert bench != "bch-32-21"


@pytest.mark.parametrize("make", CODES + [lambda: bchbench.Code.from_parity_check(
    bchbench.Code.preset(name).parity_check) for name in ("golay-24-12", "bch-255-239")])
def test_codes_pickle_as_their_definition(make):
    code = make()
    back = pickle.loads(pickle.dumps(code))
    assert back == code and hash(back) == hash(code)
    assert (back.spec, back.name, back.data_positions) == (code.spec, code.name,
                                                           code.data_positions)
    assert (back.generator == code.generator).all()


def test_decoders_pickle_as_their_table(tmp_path):
    rng = np.random.default_rng(3)
    blocks = rng.integers(0, 2**32, 10**5, dtype=np.uint64).astype(np.uint32)
    image = tmp_path / "rom.bin"
    image.write_bytes(bchbench.rom(BENCH_MATRIX, format="bin"))
    hamming = EXAMPLES / "hamming-7-4.txt"
    decoders = [
        (bchbench.reference_decoder(), blocks),
        (bchbench.decoder_under_test(BENCH_MATRIX), blocks),
        (bchbench.decoder_under_test(BENCH_MATRIX, rom=image), blocks),
        (bchbench.decoder_under_test(hamming, "hamming-7-4"), np.arange(128, dtype=np.uint32)),
        (bchbench.reference_decoder("hsiao-72-64"),
         bchbench.pack(rng.integers(0, 2, (1000, 72), dtype=np.uint8))),
    ]
    for decoder, received in decoders:
        data = pickle.dumps(decoder)
        image.unlink(missing_ok=True)  # the table is in the pickle, not in the file
        back = pickle.loads(data)
        assert repr(back) == repr(decoder)
        assert (back.origin, back.description, back.path, back.matrix) == \
            (decoder.origin, decoder.description, decoder.path, decoder.matrix)
        for got, want in zip(back.decode(received), decoder.decode(received)):
            assert (got == want).all()
        one = bchbench.unpack(received[7], decoder.code.n)
        assert (back.decode_block(one)[0] == decoder.decode_block(one)[0]).all()


def test_reprs_name_what_they_hold():
    assert repr(bchbench.Code.preset("hamming-7-4")) == "<bchbench.Code hamming-7-4 (7,4)>"
    decoder = bchbench.decoder_under_test(BENCH_MATRIX)
    assert repr(decoder) == (f"<bchbench.Decoder ROM built from {BENCH_MATRIX} of the (32,21) "
                             "code bch-32-21, path bench>")
    result = bchbench.curve(BENCH_MATRIX, p=(0.01, 0.1, 0.01))
    assert repr(result).startswith("<bchbench.Result of curve, status 0: tool, ")
    back = pickle.loads(pickle.dumps(result))
    assert back == result and (back.status, back.command) == (0, "curve")
