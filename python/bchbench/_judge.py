"""A decoder written in Python, judged by its table as bchtool judges a C function.

The function is called once on a block of each syndrome of the matrix, which gives its table
(the block it returns and its report at each syndrome), and then on the blocks of the check in
batches: every block for codes of up to 32 positions, else a random sample of each error weight.
A function that returns its table's answer on every block checked is a function of its syndrome
there, and the verdicts are those of its table, counted exactly; one that does not is reported
with the block that shows it, and no verdict.
"""

from __future__ import annotations

from typing import Any, Callable, Dict, Optional, Tuple

import numpy as np

from . import _engine
from ._bits import lanes_of, pack, unpack

#: Blocks handed to the function at a time in the check: enough that a vectorised function runs
#: at numpy's speed, few enough that its arrays stay in the cache.
BATCH = 1 << 18

#: Codes of up to this many positions are checked on every block.
EVERY_BLOCK_LENGTH = 32

DecoderFunction = Callable[[np.ndarray], Tuple[Any, Any]]


def _lanes(blocks: np.ndarray, n: int) -> np.ndarray:
    if n > 64:
        return np.ascontiguousarray(blocks, dtype=np.uint64).reshape(-1, lanes_of(n))
    lanes = np.zeros((blocks.shape[0], 2), dtype=np.uint64)
    lanes[:, 0] = blocks
    return lanes


def _blocks(lanes: np.ndarray, n: int) -> np.ndarray:
    """Blocks as ``Decoder.decode`` takes them, from rows of lanes."""
    if n > 64:
        return np.ascontiguousarray(lanes)
    return lanes[:, 0].astype(np.uint32 if n <= 32 else np.uint64)


def _name(function: Any) -> str:
    name = getattr(function, "__qualname__", None) or getattr(function, "__name__", None)
    return name if isinstance(name, str) else repr(function)


class _Answers:
    """Calls the function and checks that its answers have the form a decoder's have."""

    def __init__(self, function: DecoderFunction, n: int, flagged: int):
        if not callable(function):
            raise TypeError(f"decoder is a function of an array of blocks returning (corrected, "
                            f"reports), not {function!r}")
        self.function, self.n, self.flagged = function, n, flagged

    def __call__(self, blocks: np.ndarray) -> Tuple[np.ndarray, np.ndarray]:
        name = _name(self.function)
        answer = self.function(blocks.copy())  # a copy: the function may write into its input
        if not isinstance(answer, tuple) or len(answer) != 2:
            raise ValueError(f"the decoder {name} returns (corrected, reports), not {answer!r:.80}")
        corrected, reports = (np.asarray(a) for a in answer)
        if corrected.shape != blocks.shape or corrected.dtype.kind not in "iu":
            raise ValueError(f"the decoder {name} returns corrected blocks of the blocks' shape "
                             f"{blocks.shape} and an integer type, not {corrected.dtype} of "
                             f"shape {corrected.shape}")
        count = blocks.shape[0]
        if reports.shape != (count,) or reports.dtype.kind not in "iu":
            raise ValueError(f"the decoder {name} returns one integer report a block, not "
                             f"{reports.dtype} of shape {reports.shape}")
        if count and (reports.min() < 0 or reports.max() > self.flagged):
            raise ValueError(f"the decoder {name} reports 0 to {self.flagged} ({self.flagged} "
                             f"for a flagged block), not {int(reports.max())}")
        if count and corrected.dtype.kind == "i" and corrected.min() < 0:
            raise ValueError(f"the decoder {name} returns a negative block")
        reports = reports.astype(np.uint8)
        if self.n <= 32:
            # A 1 above bit 31 would be lost in uint32: such a block is set to one that the
            # table cannot give (bit n), so that the check finds it where it is.
            if corrected.dtype.itemsize > 4 and count and corrected.max() >> 32:
                corrected = np.where(corrected >> 32 != 0, 1 << self.n, corrected)
            return np.ascontiguousarray(corrected, dtype=np.uint32), reports
        return _lanes(corrected.astype(np.uint64), self.n), reports


def _checked_batches(code: Any, samples: int, seed: int):
    """The blocks of the check, a batch at a time: all 2^n, or ``samples`` of each weight."""
    n = code.n
    if n <= EVERY_BLOCK_LENGTH:
        dtype = np.uint32
        for start in range(0, 1 << n, BATCH):
            yield np.arange(start, min(start + BATCH, 1 << n), dtype=np.uint64).astype(dtype)
        return
    rng = np.random.default_rng(seed)
    for weight in range(n + 1):
        for start in range(0, samples, BATCH):
            count = min(BATCH, samples - start)
            # A random code block plus a pattern of this weight, every set of positions alike.
            data = rng.integers(0, 2, (count, code.k), dtype=np.uint8)
            sent = code.encode(data)
            order = np.argsort(rng.random((count, n)), axis=1)[:, :weight]
            pattern = np.zeros((count, n), dtype=np.uint8)
            np.put_along_axis(pattern, order, 1, axis=1)
            yield pack(sent ^ pattern)


def judge(
    function: DecoderFunction,
    code: Any,
    matrix: str,
    spec: str,
    samples: int,
    seed: int,
) -> Tuple[Any, Dict[str, Any]]:
    """The function's table (a _TableJudge holding it) and the judgement as bchtool's
    ``decoderUnderTest`` key words a C function's."""
    table = _engine._TableJudge(code, matrix, spec)
    n = table.length
    answers = _Answers(function, n, code.correctable + 1)
    _, representatives = table.representatives()
    corrected, reports = answers(_blocks(representatives, n))
    table.set_table(_lanes(corrected, n) if n <= 32 else corrected, reports)

    every = n <= EVERY_BLOCK_LENGTH
    judgement: Dict[str, Any] = {
        "origin": "python-function",
        "function": _name(function),
        "judgedBy": "its table, checked on every block" if every
        else "its table, checked on a sample",
        "tableBlocks": len(representatives),
        "checkedBlocks": 0,
    }
    if not every:
        judgement["sample"] = {"blocksPerWeight": samples, "seed": seed}
    counterexample: Optional[Dict[str, Any]] = None
    for blocks in _checked_batches(code, samples, seed):
        got, got_reports = answers(blocks)
        if n <= 32:
            bad = table.check32(blocks, got, got_reports)
            got = _lanes(got, n)
        else:
            bad = table.check(_lanes(blocks, n), got, got_reports)
        if bad >= 0:
            judgement["checkedBlocks"] += bad + 1
            lanes = _lanes(blocks[bad:bad + 1], n)
            received = sum(int(lane) << 64 * j for j, lane in enumerate(lanes[0]))
            block = sum(int(lane) << 64 * j for j, lane in enumerate(got[bad]))
            _, table_block, table_result, read_with = table.entry_of(received)
            text = lambda value: "".join(map(str, unpack(value, n)))  # noqa: E731
            counterexample = {
                "received": text(received),
                "functionCorrected": text(block),
                "functionResult": int(got_reports[bad]),
                "tableReadWith": text(read_with),
                "tableCorrected": text(table_block),
                "tableResult": int(table_result),
            }
            break
        judgement["checkedBlocks"] += len(blocks)
    judgement["equalToItsTable"] = counterexample is None
    if counterexample is not None:
        judgement["counterexample"] = counterexample
    return table, judgement
