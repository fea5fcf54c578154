"""Bit arrays of blocks, position n first, through every call that takes blocks; the channels."""

import math

import numpy as np
import pytest

import bchbench
from conftest import BENCH_MATRIX


@pytest.mark.parametrize("n, dtype", [(7, np.uint32), (32, np.uint32), (33, np.uint64),
                                      (64, np.uint64), (72, np.uint64), (128, np.uint64),
                                      (129, np.uint64), (255, np.uint64), (1024, np.uint64)])
def test_pack_and_unpack_are_inverse_and_read_as_the_text(n, dtype):
    rng = np.random.default_rng(n)
    bits = rng.integers(0, 2, (3, 5, n), dtype=np.uint8)
    blocks = bchbench.pack(bits)
    assert blocks.dtype == dtype
    assert blocks.shape == ((3, 5, (n + 63) // 64) if n > 64 else (3, 5))
    assert (bchbench.unpack(blocks, n) == bits).all()
    # Each block is the integer its text reads, position n (bits[..., 0]) the top bit.
    text = "".join(map(str, bits[1, 2]))
    lanes = blocks[1, 2].tolist()
    value = sum(lane << 64 * j for j, lane in enumerate(lanes)) if n > 64 else lanes
    assert value == int(text, 2)
    assert (bchbench.unpack(value, n) == bits[1, 2]).all()


def test_unpack_refuses_a_block_beyond_its_positions():
    with pytest.raises(ValueError, match="beyond the code's 31 positions"):
        bchbench.unpack(np.array([2**31], dtype=np.uint32), 31)
    with pytest.raises(ValueError, match="beyond the code's 137 positions"):
        bchbench.unpack(np.array([[0, 0, 1 << 9]], dtype=np.uint64), 137)
    with pytest.raises(ValueError, match="only 0 and 1"):
        bchbench.pack(np.array([[0, 2]]))


def test_decoders_take_bit_arrays_as_they_take_blocks():
    rng = np.random.default_rng(2)
    for decoder in (bchbench.decoder_under_test(BENCH_MATRIX),
                    bchbench.reference_decoder("hsiao-72-64"),
                    bchbench.reference_decoder("hsiao-137-128"),
                    bchbench.reference_decoder("hamming-7-4")):
        n = decoder.code.n
        bits = rng.integers(0, 2, (4, 250, n), dtype=np.uint8)
        corrected, reports = decoder.decode(bits)
        assert corrected.shape == bits.shape and reports.shape == (4, 250)
        flat = bchbench.pack(bits).reshape((-1, (n + 63) // 64) if n > 64 else -1)
        want, want_reports = decoder.decode(flat)
        assert (bchbench.pack(corrected).reshape(want.shape) == want).all()
        assert (reports.reshape(-1) == want_reports).all()
        out, into = np.empty_like(bits), np.empty((4, 250), dtype=np.uint8)
        assert decoder.decode(bits, out=out, reports=into)[0] is out
        assert (out == corrected).all() and (into == reports).all()
        one, report = decoder.decode_block(bits[0, 0])
        assert (one == corrected[0, 0]).all() and report == reports[0, 0]
        syndromes = decoder.code.syndrome(corrected)
        assert syndromes.shape == (4, 250, decoder.code.r)
        if decoder.origin == "reference":  # a correction it reports is a code block
            assert not syndromes[reports < decoder.flagged_report].any()
    with pytest.raises(ValueError, match=r"shape \(\.\.\., 32\)"):
        bchbench.reference_decoder().decode(np.zeros((2, 31), dtype=np.uint8))


def binomial_bound(count, p, sigmas=6):
    return sigmas * math.sqrt(count * p * (1 - p))


@pytest.mark.parametrize("form", ["uint32", "bits"])
def test_bsc_flips_each_bit_independently_with_p(form):
    code = bchbench.Code.preset("bch-32-21")
    sent = code.encode(np.arange(20000, dtype=np.uint32))
    blocks = sent if form == "uint32" else bchbench.unpack(sent, 32)
    received = bchbench.bsc(blocks, 0.03, np.random.default_rng(7))
    assert received.dtype == blocks.dtype and received.shape == blocks.shape
    flips = bchbench.unpack(received, 32) ^ bchbench.unpack(sent, 32) if form == "uint32" \
        else received ^ blocks
    count = flips.size
    assert abs(flips.sum() - 0.03 * count) < binomial_bound(count, 0.03)
    # The same seed, the same draws; every position hit alike.
    again = bchbench.bsc(blocks, 0.03, np.random.default_rng(7))
    assert (again == received).all()
    per_position = flips.sum(axis=0)
    assert per_position.min() > 0.03 * len(flips) - binomial_bound(len(flips), 0.03)
    assert (bchbench.bsc(blocks, 0, np.random.default_rng(1)) == blocks).all()


def test_bpsk_awgn_flips_bits_with_the_channels_probability():
    code = bchbench.Code.preset("hsiao-72-64")
    bits = np.zeros((5000, 72), dtype=np.uint8)
    rate = code.k / code.n
    for ebn0 in (0.0, 4.0):
        received = bchbench.bpsk_awgn(bits, ebn0, rate, np.random.default_rng(11))
        p = 0.5 * math.erfc(math.sqrt(rate * 10 ** (ebn0 / 10)))
        assert abs(received.sum() - p * bits.size) < binomial_bound(bits.size, p)
    blocks = np.zeros(1000, dtype=np.uint64)
    flipped = bchbench.bpsk_awgn(blocks, 0.0, 0.5, np.random.default_rng(1), n=40)
    assert flipped.dtype == np.uint64 and (flipped < 2**40).all() and flipped.any()


@pytest.mark.parametrize(
    "call, kind, error",
    [
        (lambda: bchbench.bsc(np.zeros(3, np.uint32), 1.5, np.random.default_rng()), ValueError,
         r"\[0, 1\]"),
        (lambda: bchbench.bsc(np.zeros(3, np.uint32), 0.1, 5), TypeError, "Generator"),
        (lambda: bchbench.bsc(np.zeros(3, np.uint64), 0.1, np.random.default_rng()), ValueError,
         "n=LENGTH"),
        (lambda: bchbench.bpsk_awgn(np.zeros(3, np.uint32), 3, 0, np.random.default_rng()),
         ValueError, "rate"),
        (lambda: bchbench.bpsk_awgn(np.zeros(3, np.uint32), "3", 0.5, np.random.default_rng()),
         TypeError, "ebn0_db"),
    ],
)
def test_channels_refuse_what_they_cannot_send(call, kind, error):
    with pytest.raises(kind, match=error):
        call()
