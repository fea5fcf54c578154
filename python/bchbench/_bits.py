"""Bit arrays of blocks and the channels that flip their bits.

A bit array holds a block as its text reads: shape (..., n) of 0/1 ``uint8``, position n first
and position 1 last, so that ``bits[..., 0]`` is the leftmost character of the block's binary
text. ``pack`` turns it into the integers the decoders take (position p in bit p - 1), ``unpack``
turns them back.
"""

from __future__ import annotations

import numbers
import operator
from typing import Any, Optional

import numpy as np

#: The most positions of a code.
MAX_LENGTH = 1024


def lanes_of(n: int) -> int:
    """The uint64 lanes of a block of an n-position code beyond 64 positions: ceil(n / 64)."""
    return (n + 63) // 64


def is_bits(value: Any) -> bool:
    """Whether a value given for blocks is a bit array: a numpy array of uint8 or bool."""
    return isinstance(value, np.ndarray) and value.dtype in (np.uint8, np.bool_)


def bits_of(value: Any, what: str = "a bit array") -> np.ndarray:
    """The array of 0/1 uint8 that ``value`` holds, at least one-dimensional."""
    array = np.asarray(value)
    if array.dtype == np.bool_:
        return np.ascontiguousarray(array, dtype=np.uint8)
    if array.dtype.kind not in "iuf":
        raise ValueError(f"{what} holds 0 and 1 as numbers, not {array.dtype}")
    if array.ndim == 0:
        raise ValueError(f"{what} has shape (..., n), not a single value")
    if array.size and not ((array == 0) | (array == 1)).all():
        raise ValueError(f"{what} holds only 0 and 1")
    return np.ascontiguousarray(array, dtype=np.uint8)


def _length(n: Any) -> int:
    if isinstance(n, (bool, np.bool_)) or not isinstance(n, numbers.Integral):
        raise TypeError(f"n is an int, not {n!r}")
    n = operator.index(n)
    if not 1 <= n <= MAX_LENGTH:
        raise ValueError(f"n is 1 to {MAX_LENGTH} positions, not {n}")
    return n


def pack(bits: Any) -> np.ndarray:
    """Blocks of bit arrays (..., n), position n first, as the integers of their text.

    ``uint32`` of shape (...) for n <= 32, ``uint64`` for n <= 64, ``uint64`` of shape
    (..., ceil(n / 64)) beyond, lane 0 (positions 1..64) first: the blocks ``decode`` takes.
    """
    bits = bits_of(bits)
    n = bits.shape[-1]
    if not 1 <= n <= MAX_LENGTH:
        raise ValueError(f"a bit array has 1 to {MAX_LENGTH} positions on its last axis, not {n}")
    width = 32 if n <= 32 else 64 if n <= 64 else 64 * lanes_of(n)
    padded = np.zeros(bits.shape[:-1] + (width,), dtype=np.uint8)
    padded[..., width - n:] = bits
    packed = np.packbits(padded, axis=-1)  # the text's bytes, the most significant first
    if width == 32:
        return packed.view(">u4")[..., 0].astype(np.uint32)
    if width == 64:
        return packed.view(">u8")[..., 0].astype(np.uint64)
    return np.ascontiguousarray(packed.view(">u8")[..., ::-1], dtype=np.uint64)


def unpack(blocks: Any, n: int) -> np.ndarray:
    """Blocks of an n-position code as bit arrays (..., n) of 0/1 uint8, position n first.

    The blocks are what ``pack`` gives: integers (an int, or an array of an integer type) for n
    up to 64, ``uint64`` of shape (..., ceil(n / 64)) beyond (or an int). A 1 beyond position n is a
    ``ValueError``.
    """
    n = _length(n)
    if n > 64 and isinstance(blocks, numbers.Integral) and not isinstance(blocks, bool):
        value = operator.index(blocks)
        if value < 0 or value >> n:
            raise ValueError(f"a block of the {n}-position code is an int of 0 to 2**{n} - 1")
        blocks = np.array([value >> 64 * j & (2**64 - 1) for j in range(lanes_of(n))],
                          dtype=np.uint64)
    array = np.asarray(blocks)
    if array.dtype.kind not in "iu" or array.dtype == np.uint8 and n > 8:
        raise ValueError(f"blocks to unpack are integers, not {array.dtype}")
    if array.size and array.dtype.kind == "i" and array.min() < 0:
        raise ValueError("blocks to unpack are not negative")
    array = array.astype(np.uint64)
    if n > 64:
        lanes = lanes_of(n)
        if array.ndim == 0 or array.shape[-1] != lanes:
            raise ValueError(f"blocks of the {n}-position code are uint64 of shape (..., {lanes}), "
                             "lane 0 (positions 1..64) first")
        top = n - 64 * (lanes - 1)
        if array.size and top < 64 and (array[..., -1] >> np.uint64(top)).any():
            raise ValueError(f"a block has a 1 beyond the code's {n} positions")
        octets = np.ascontiguousarray(array[..., ::-1], dtype=">u8").view(np.uint8)
        return np.unpackbits(octets, axis=-1)[..., 64 * lanes - n:]
    if n < 64 and array.size and (array >> np.uint64(n)).any():
        raise ValueError(f"a block has a 1 beyond the code's {n} positions")
    octets = np.ascontiguousarray(array[..., np.newaxis], dtype=">u8").view(np.uint8)
    return np.unpackbits(octets, axis=-1)[..., 64 - n:]


def _generator(rng: Any) -> np.random.Generator:
    if not isinstance(rng, np.random.Generator):
        raise TypeError(f"rng is a numpy.random.Generator (numpy.random.default_rng(seed)), "
                        f"not {rng!r}")
    return rng


def _real(value: Any, name: str) -> float:
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} is a number, not {value!r}")
    value = float(value)
    if not np.isfinite(value):
        raise ValueError(f"{name} is a finite number, not {value}")
    return value


def _through(blocks: Any, n: Optional[int], flip: Any) -> np.ndarray:
    """The blocks with the bits `flip` draws for their bit array toggled, in the blocks' form."""
    if is_bits(blocks):
        bits = bits_of(blocks)
        return bits ^ flip(bits.shape)
    array = np.asarray(blocks)
    if n is None:
        if array.dtype != np.uint32:
            raise ValueError("n=LENGTH is needed for blocks other than uint32 ones (the bench's "
                             "32 positions) or bit arrays")
        n = 32
    bits = unpack(array, n)
    out = pack(bits ^ flip(bits.shape))
    return out.astype(array.dtype) if n <= 64 else out


def bsc(blocks: Any, p: float, rng: np.random.Generator, *, n: Optional[int] = None) -> np.ndarray:
    """The blocks through a binary symmetric channel: every bit flipped with probability ``p``.

    The blocks are a bit array (..., n) or integer blocks, returned in the same form; integer
    blocks other than the bench's uint32 ones need ``n``, the code's length. The draws come from
    ``rng``, a ``numpy.random.Generator``.
    """
    p = _real(p, "p")
    if not 0 <= p <= 1:
        raise ValueError(f"p is a probability in [0, 1], not {p}")
    rng = _generator(rng)
    return _through(blocks, n, lambda shape: (rng.random(shape) < p).astype(np.uint8))


def bpsk_awgn(
    blocks: Any,
    ebn0_db: float,
    rate: float,
    rng: np.random.Generator,
    *,
    n: Optional[int] = None,
) -> np.ndarray:
    """The blocks sent by BPSK over an additive white Gaussian noise channel, as hard decisions.

    A bit b is sent as 1 - 2b at energy Es = rate * Eb, Gaussian noise of variance N0 / 2 is
    added, and a negative sample is received as 1: each bit is flipped with probability
    Q(sqrt(2 * rate * Eb/N0)), drawn sample by sample from ``rng``. ``ebn0_db`` is Eb/N0 in dB
    and ``rate`` the code's k / n; the blocks are taken and returned as ``bsc`` does.
    """
    ebn0_db = _real(ebn0_db, "ebn0_db")
    rate = _real(rate, "rate")
    if not 0 < rate <= 1:
        raise ValueError(f"rate is a code's k / n in (0, 1], not {rate}")
    rng = _generator(rng)
    sigma = np.sqrt(1.0 / (2.0 * rate * 10.0 ** (ebn0_db / 10.0)))

    def flip(shape: Any) -> np.ndarray:
        # A sent 0 is received wrong when 1 + noise < 0, a sent 1 when -1 + noise > 0: the same
        # chance, as the noise is symmetric, so the flips are drawn alike for either bit.
        return (1.0 + sigma * rng.standard_normal(shape) < 0).astype(np.uint8)

    return _through(blocks, n, flip)
