"""The bench's engine from Python: codes, decoders over numpy arrays, and the verdicts.

    import bchbench
    code = bchbench.Code.preset("hsiao-72-64")
    code.n, code.k, code.minimum_distance                  # 72, 64, 4
    decoder = bchbench.decoder_under_test("app/data/matrix.txt")
    corrected, reports = decoder.decode(blocks)            # numpy uint32 blocks
    survey = bchbench.survey("app/data/matrix.txt")        # bchtool survey --json, as a dict

Codes are named as bchtool's --code names them: a preset, ``poly:0xG,N[,+parity]`` or a matrix
file; a ``Code`` or such a text is taken wherever a code is. Without a code the bench's own
(32,21) code and its own paths are meant, as bchtool without --code.

Blocks: a block is the integer its text reads, position p in bit p - 1: position 1 (the bench's
parity bit, the rightmost character of a block's binary text) is bit 0, and the hexadecimal the
window, bchtool and pagers print is the block, so that ``decode_block(0x7A89C197)``, the POCSAG
idle word, is a code block. The bench's code decodes numpy ``uint32`` arrays, codes of up to 64
positions ``uint64`` arrays, longer codes ``uint64`` arrays of shape (N, ceil(n / 64)), lane 0
(positions 1..64) first, lane 1 positions 65..128 and so on; one block is an int of any width.
A report is the count of positions the decoder toggled, 0..t, or t + 1 for a block it flags (the
bench's 0..3, 3 uncorrectable).

The verdicts ``compare``, ``survey``, ``curve`` and ``simulate`` return what bchtool's command
prints with --json, as a ``Result`` (a dict): every count an exact Python int, every rate the
double bchtool computed; ``Result.columns`` gives a list of rows as numpy arrays. ``rom`` returns
the bytes (bin) or the text of the file ``bchtool rom`` writes.

Codes encode (``code.encode(data)``, the data word the integer of its text on
``code.data_positions``), give syndromes (``code.syndrome(blocks)``) and a ``generator``; a code
comes from a numpy parity check too (``Code.from_parity_check``); codes are equal when they hold
the same blocks, and codes and decoders pickle. Every call that takes blocks takes bit arrays
(..., n) of 0/1 uint8 too, position n first (``pack``, ``unpack``); ``bsc`` and ``bpsk_awgn``
send blocks through a channel with numpy's Generator. ``compare(m, decoder=f)`` and
``survey(m, decoder=f)`` judge a decoder written in Python by its table.

The decoder under test and the verdicts take a ROM image in place of the ROM built from the
matrix, as bchtool's --rom reads it: ``decoder_under_test(m, rom="rom.hex")``,
``compare(m, rom="a.mem", rom_b="b.mem")``, ``survey(m, rom="dump", rom_format="bin",
layout="4kx8")``; the syndrome still comes from the matrix.

Errors are raised with bchtool's messages in the words of this API (keywords, not options):
``FileError``, an ``OSError`` whose ``filename`` is set, for a file that cannot be read or is
malformed (a ROM image's message names its line); a file the system refuses is also the
``OSError`` subclass ``open()`` raises (``FileNotFoundError``, ``PermissionError``, ...) with its
``errno``. ``ValueError`` for any other bad input, ``TypeError`` for a value of the wrong type
(an integer is an ``int`` or a numpy integer, a flag ``True`` or ``False``, a file a ``str``,
``bytes`` or ``os.PathLike``).
"""

from __future__ import annotations

import contextlib
import numbers
import operator
import os
import tempfile
from typing import Any, Callable, Dict, Iterator, List, Optional, Sequence, Tuple, Union

from ._version import __version__

import numpy as np

from . import _engine, _judge
from ._bits import bpsk_awgn, bsc, pack, unpack
from ._bits import bits_of as _bits_of
from ._bits import is_bits as _is_bits
from ._bits import lanes_of as _lanes_of
from ._engine import Code, Decoder, FileError

__all__ = [
    "BENCH_CODE",
    "Code",
    "Decoder",
    "FileError",
    "Result",
    "batch_path",
    "bpsk_awgn",
    "bsc",
    "compare",
    "curve",
    "decoder_under_test",
    "pack",
    "reference_decoder",
    "rom",
    "simulate",
    "survey",
    "unpack",
]

#: The bench's code, the one meant where no code is given.
BENCH_CODE = "bch-32-21"

CodeLike = Union[Code, str, "os.PathLike[str]", None]
PathLike = Union[str, bytes, "os.PathLike[str]"]


def _code_of(code: CodeLike) -> Code:
    if code is None:
        return Code.preset(BENCH_CODE)
    if isinstance(code, Code):
        return code
    if isinstance(code, (str, bytes, os.PathLike)):
        return Code.named(code)
    raise TypeError(f"a code is a bchbench.Code, a preset's or polynomial's name or a matrix "
                    f"file, not {code!r}")


def _path_of(matrix: PathLike, what: str = "a matrix file") -> str:
    if not isinstance(matrix, (str, bytes, os.PathLike)):
        raise TypeError(f"{what} is named by a str, bytes or a path, not {matrix!r}")
    return os.fsdecode(os.fspath(matrix))


@contextlib.contextmanager
def _spec_of(code: Code) -> Iterator[str]:
    """The text bchtool's --code takes for the code: its own, or for a code of an array, which
    has none, a matrix file of it written for the call and removed after."""
    if code.spec:
        yield code.spec
        return
    with tempfile.TemporaryDirectory(prefix="bchbench-") as folder:
        path = os.path.join(folder, "code.txt")
        with open(path, "w") as file:
            for row in code.parity_check:
                file.write("".join("01"[bit] for bit in row) + "\n")
        yield path


def _lanes(values: np.ndarray, width: int, what: str) -> np.ndarray:
    """Integer blocks or data words of `width` bits as rows of uint64 lanes, for the engine:
    two up to 128 bits (one-dimensional arrays padded), ceil(width / 64) beyond."""
    if values.dtype.kind not in "iu" or values.dtype == np.uint8:
        raise ValueError(f"{what} are an array of an integer type (uint32, uint64) or a bit array "
                         f"of uint8, not {values.dtype}")
    if values.size and values.dtype.kind == "i" and values.min() < 0:
        raise ValueError(f"{what} are not negative")
    values = values.astype(np.uint64)
    if width > 64:
        lanes = _lanes_of(width)
        if values.ndim == 0 or values.shape[-1] != lanes:
            raise ValueError(f"{what} of {width} bits are uint64 of shape (..., {lanes}), lane 0 "
                             f"first")
        return values.reshape(-1, lanes)
    lanes = np.zeros((values.size, 2), dtype=np.uint64)
    lanes[:, 0] = values.reshape(-1)
    return lanes


def _blocks_of_lanes(lanes: np.ndarray, shape: Tuple[int, ...], n: int) -> np.ndarray:
    if n > 64:
        return lanes.reshape(shape + (_lanes_of(n),))
    return lanes[:, 0].reshape(shape).astype(np.uint32 if n <= 32 else np.uint64)


def _encode(self: Code, data: Any) -> Any:
    """The code block of each data word.

    A data word is the integer of its text, its bits on the code's data positions in order:
    its most significant bit (bit k - 1) at ``data_positions[0]``, its bit 0 at
    ``data_positions[-1]``; for the bench's code the block is the data word shifted up by the 11
    checks, the window's "first 21 digits". ``data`` is an int (the block an int), an integer
    array of data words for k <= 64 (``uint64`` of shape (..., ceil(k / 64)) beyond), giving
    blocks as
    ``decode`` takes them, or a bit array (..., k) of uint8, giving bit arrays (..., n).
    """
    if _is_bits(data):
        bits = _bits_of(data, "a bit array of data words")
        if bits.shape[-1] != self.k:
            raise ValueError(f"a bit array of data words of the ({self.n},{self.k}) code has "
                             f"shape (..., {self.k}), not {bits.shape}")
        return unpack(_encode(self, pack(bits)), self.n)
    if not isinstance(data, np.ndarray) and isinstance(data, numbers.Integral):
        return self._encode_int(data)
    values = np.asarray(data)
    shape = values.shape[:-1] if self.k > 64 else values.shape
    return _blocks_of_lanes(self._encode_lanes(_lanes(values, self.k, "data words")), shape,
                            self.n)


def _syndrome(self: Code, blocks: Any) -> Any:
    """The syndrome of each block, row 1 of the parity check its most significant bit.

    ``blocks`` is an int (the syndrome an int), an array of blocks as ``decode`` takes them
    (syndromes ``uint32`` of the blocks' shape), or a bit array (..., n) of uint8 (syndromes a
    bit array (..., r), row 1 first). A code block has syndrome 0.
    """
    if _is_bits(blocks):
        bits = _bits_of(blocks, "a bit array of blocks")
        if bits.shape[-1] != self.n:
            raise ValueError(f"a bit array of blocks of the {self.n}-position code has shape "
                             f"(..., {self.n}), not {bits.shape}")
        return unpack(_syndrome(self, pack(bits)), self.r)
    if not isinstance(blocks, np.ndarray) and isinstance(blocks, numbers.Integral):
        return self._syndrome_int(blocks)
    values = np.asarray(blocks)
    shape = values.shape[:-1] if self.n > 64 else values.shape
    return self._syndrome_lanes(_lanes(values, self.n, "blocks")).reshape(shape)


def _from_parity_check(array: Any) -> Code:
    """The code whose parity-check matrix is the (r, n) array of 0/1, position p in column p - 1,
    as ``parity_check`` gives it and a matrix file writes it: ``Code.from_parity_check(
    code.parity_check) == code``. Its rows must be independent."""
    bits = _bits_of(array, "a parity-check array")
    if bits.ndim != 2:
        raise ValueError(f"a parity-check array has shape (r, n), not {bits.shape}")
    return Code._from_parity_check(bits)


Code.encode = _encode
Code.syndrome = _syndrome
Code.from_parity_check = staticmethod(_from_parity_check)

_decode_blocks = Decoder.decode
_decode_one = Decoder.decode_block


def _decode(self: Decoder, blocks: Any, out: Any = None, reports: Any = None) -> Any:
    """Decodes the blocks; returns (corrected, reports), into ``out`` and ``reports`` when given.

    Blocks are integers (position p in bit p - 1) as the code's size has them, or a bit array
    (..., n) of uint8, position n first, corrected into a bit array of that shape with reports
    of shape (...).
    """
    if not _is_bits(blocks):
        return _decode_blocks(self, blocks, out, reports)
    n = self.code.n
    bits = _bits_of(blocks, "a bit array of blocks")
    if bits.shape[-1] != n:
        raise ValueError(f"a bit array of blocks of the {n}-position code has shape (..., {n}), "
                         f"not {bits.shape}")
    packed = pack(bits)
    flat = packed.reshape((-1, _lanes_of(n)) if n > 64 else (-1,))
    corrected, found = _decode_blocks(self, flat)
    corrected_bits = unpack(corrected, n).reshape(bits.shape)
    found = found.reshape(bits.shape[:-1])
    if out is not None:
        out[...] = corrected_bits
        corrected_bits = out
    if reports is not None:
        reports[...] = found
        found = reports
    return corrected_bits, found


def _decode_block(self: Decoder, block: Any) -> Any:
    """Decodes one block, an int whose bit p - 1 is position p (or a bit array of n, position n
    first), by the one-block decoder; returns (corrected, report) in the block's form."""
    if not _is_bits(block):
        return _decode_one(self, block)
    n = self.code.n
    bits = _bits_of(block, "a block's bit array")
    if bits.shape != (n,):
        raise ValueError(f"a block's bit array of the {n}-position code has shape ({n},), "
                         f"not {bits.shape}")
    packed = pack(bits)
    value = sum(int(lane) << 64 * j for j, lane in enumerate(packed)) if n > 64 else int(packed)
    corrected, report = _decode_one(self, value)
    return unpack(corrected, n), report


Decoder.decode = _decode
Decoder.decode_block = _decode_block


def _is_bool(value: Any) -> bool:
    return isinstance(value, (bool, np.bool_))


def _flag(value: Any, name: str) -> bool:
    if not _is_bool(value):
        raise TypeError(f"{name} is True or False, not {value!r}")
    return bool(value)


def _integer(value: Any, name: str) -> str:
    if _is_bool(value) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} is an int, not {value!r}")
    return str(operator.index(value))


def _real(value: Any, name: str) -> str:
    if _is_bool(value) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} is a number, not {value!r}")
    if isinstance(value, numbers.Integral):
        return str(operator.index(value))
    return repr(float(value))


def _reals(values: Any, name: str, counts: Tuple[int, ...], shape: str) -> List[str]:
    if isinstance(values, (str, bytes)) or not isinstance(values, (tuple, list, np.ndarray)):
        raise TypeError(f"{name} is {shape}, not {values!r}")
    if len(values) not in counts:
        raise ValueError(f"{name} is {shape}, not {len(values)} numbers")
    return [_real(v, name) for v in values]


def reference_decoder(code: CodeLike = None) -> Decoder:
    """The code's reference decoder: the bench's for its code, bounded distance for any other."""
    return Decoder.reference(_code_of(code))


def _image(
    rom: Optional[PathLike],
    rom_b: Optional[PathLike],
    layout: Optional[str],
    rom_format: Optional[str],
) -> List[str]:
    """bchtool's options naming a ROM image, each one word so that no value reads as an option."""
    options: List[str] = []
    for name, value in (("--rom", rom), ("--rom-b", rom_b)):
        if value is not None:
            path = _path_of(value, "a ROM image")
            # An empty --rom reads as no image at all: refused here rather than judged as MATRIX.
            if not path:
                keyword = name[2:].replace("-", "_")
                raise ValueError(f"{keyword}: no file name is set for the ROM image")
            options.append(f"{name}={path}")
    for name, value in (("--layout", layout), ("--rom-format", rom_format)):
        if value is not None:
            if not isinstance(value, str):
                raise TypeError(f"{name[2:]} is a name, not {value!r}")
            options.append(f"{name}={value}")
    return options


def decoder_under_test(
    matrix: PathLike,
    code: CodeLike = None,
    *,
    rom: Optional[PathLike] = None,
    rom_b: Optional[PathLike] = None,
    layout: Optional[str] = None,
    rom_format: Optional[str] = None,
) -> Decoder:
    """The decoder under test: the ROM built from the matrix file, read with the code's shape.

    With ``rom`` the tables are those of the ROM image in that file, read as ``bchtool
    --rom FILE [--rom-b FILE] [--layout L] [--rom-format F]`` reads them: any format ``bchtool
    rom`` writes, by the file's extension unless ``rom_format`` names it, ``rom_b`` the file of
    DecROM_B of a split pair, ``layout`` one of 2x2kx8 (the default), 4kx8, 2kx16. The syndrome
    still comes from the matrix, which addresses the image as it addresses the ROM in hardware.
    A file that cannot be read or is not that ROM raises ``FileError`` with bchtool's message
    (its line where the fault is on one).
    """
    image = _image(rom, rom_b, layout, rom_format)
    given = _code_of(code)
    with _spec_of(given) as spec:
        return Decoder.under_test(given, _path_of(matrix), image, spec)


def batch_path() -> str:
    """The instruction path the batch decoders take on this processor ("AVX-512 GFNI/VBMI", ...)."""
    return _engine.batch_path()


class Result(dict):
    """A verdict as bchtool's --json prints it, as a dict, with the command's exit status.

    ``status`` is bchtool's: 0, or 1 for a compare verdict that fails.
    """

    status: int = 0
    command: str = ""

    def __repr__(self) -> str:
        keys = ", ".join(self)
        return f"<bchbench.Result of {self.command or 'a verdict'}, status {self.status}: {keys}>"

    def columns(self, key: str) -> Dict[str, np.ndarray]:
        """The list of rows under ``key`` as one numpy array per value, nested keys joined by ".".

        Rates become float64 arrays, counts int64 arrays where every count fits, else object
        arrays of the exact Python ints: ``survey(m).columns("byWeight")["reference.flagged"]``.
        """
        rows = self[key]
        if not isinstance(rows, list) or not all(isinstance(row, dict) for row in rows):
            raise KeyError(f"{key!r} holds no list of rows")
        flat = [_flatten(row) for row in rows]
        names: List[str] = []
        for row in flat:
            names.extend(name for name in row if name not in names)
        return {name: _array([row.get(name) for row in flat]) for name in names}


def _flatten(row: Dict[str, Any], prefix: str = "") -> Dict[str, Any]:
    flat: Dict[str, Any] = {}
    for name, value in row.items():
        if isinstance(value, dict):
            flat.update(_flatten(value, prefix + name + "."))
        else:
            flat[prefix + name] = value
    return flat


def _array(values: List[Any]) -> np.ndarray:
    if all(isinstance(v, bool) for v in values):
        return np.array(values, dtype=bool)
    if all(isinstance(v, int) and not isinstance(v, bool) for v in values):
        if all(-(2**63) <= v < 2**63 for v in values):
            return np.array(values, dtype=np.int64)
        return np.array(values, dtype=object)
    if all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in values):
        return np.array(values, dtype=np.float64)
    return np.array(values, dtype=object)


def _report(
    verdict: Callable[..., Any],
    command: str,
    matrix: PathLike,
    code: CodeLike,
    image: Sequence[str],
    *options: Any,
    with_status: bool = False,
) -> Result:
    """The report of the engine's ``verdict`` (the command's JSON report, already Python objects,
    after its exit status ``with_status``) on the matrix file, the code and the ROM image's
    options, and its options."""
    path = _path_of(matrix)
    with contextlib.ExitStack() as stack:
        spec = None if code is None else stack.enter_context(_spec_of(_code_of(code)))
        given = verdict(spec, path, list(image), *options)
    status, report = given if with_status else (0, given)
    result = Result(report)
    result.status = status
    result.command = command
    return result


def _survey(
    matrix: PathLike,
    code: CodeLike,
    memory: Optional[int],
    threads: Optional[int] = None,
    image: Sequence[str] = (),
) -> Result:
    return _report(_engine.survey, "survey", matrix, code, image,
                   None if memory is None else _integer(memory, "memory"),
                   None if threads is None else _integer(threads, "threads"))


def _compare(
    matrix: PathLike,
    code: CodeLike,
    memory: Optional[int],
    strict: bool,
    image: Sequence[str] = (),
) -> Result:
    return _report(_engine.compare, "compare", matrix, code, image,
                   None if memory is None else _integer(memory, "memory"), strict,
                   with_status=True)


#: The keys of compare's report that speak of a ROM's position field or list its patterns, which
#: a Python decoder's report does not have.
_ROM_KEYS = ("positionFieldBits", "singleErrors", "doubleErrors", "tripleErrors", "verdict")


def _judged(
    command: str,
    matrix: PathLike,
    code: CodeLike,
    decoder: Any,
    memory: Optional[int],
    samples: Any,
    seed: Any,
    image: Sequence[str],
) -> Result:
    """The verdict of ``command`` on a Python decoder, judged by its table (see _judge)."""
    if image:
        raise ValueError("decoder= is the decoder under test: give it or a ROM image, not both")
    samples = int(_integer(samples, "samples"))
    seed = int(_integer(seed, "seed"))
    if samples < 1:
        raise ValueError(f"samples: {samples} is less than 1")
    given = _code_of(code)
    path = _path_of(matrix)
    with _spec_of(given) as spec:
        table, judgement = _judge.judge(decoder, given, path, spec, samples, seed)
    if not judgement["equalToItsTable"]:
        # The block that shows it is no function of its syndrome, and no verdict.
        result = Result({"matrix": path, "decoderUnderTest": judgement})
        result.status, result.command = 1, command
        return result
    limit = _engine._default_memory if memory is None else int(_integer(memory, "memory"))
    if command == "survey":
        result = _survey(matrix, given, memory)
        rows = table.survey(limit)
        for key in ("byWeight", "byBurst"):
            for row, counted in zip(result[key], rows[key]):
                row["underTest"] = counted["underTest"]
    else:
        result = _compare(matrix, given, memory, False)
        counted = table.agreement(limit)
        for row, mine in zip(result["byReferenceResult"], counted["byReferenceResult"]):
            row.update(mine)
        for key in ("total", "classDimension", "blocksPerClass"):
            result[key] = counted[key]
        for key in _ROM_KEYS:
            result.pop(key, None)
        disagreeing = result["total"]["disagree"]
        result["verdict"] = {"disagreeingBlocks": disagreeing}
        if "disagreeingSyndromes" in counted:
            result["verdict"]["disagreeingSyndromes"] = counted["disagreeingSyndromes"]
        result.status = 1 if disagreeing else 0
    result["decoderUnderTest"] = judgement
    return result


def compare(
    matrix: PathLike,
    code: CodeLike = None,
    *,
    strict: bool = False,
    memory: Optional[int] = None,
    rom: Optional[PathLike] = None,
    rom_b: Optional[PathLike] = None,
    layout: Optional[str] = None,
    rom_format: Optional[str] = None,
    decoder: Optional[_judge.DecoderFunction] = None,
    samples: int = 10000,
    seed: int = 1,
) -> Result:
    """How the decoder under test agrees with the reference over every received block, exactly.

    ``bchtool compare MATRIX --json [--code CODE] [--strict] [--memory BYTES]``; ``status`` is 1
    when the decoders disagree where nothing forces it (with ``strict``, anywhere).

    ``rom``, ``rom_b``, ``layout`` and ``rom_format`` judge a ROM image in place of the ROM built
    from the matrix, as ``decoder_under_test`` reads it (bchtool's ``--rom`` and its options);
    the result then has bchtool's ``decoderUnderTest`` field.

    ``decoder`` judges a Python function in place of the ROM: it takes an array of blocks (as
    ``Decoder.decode`` takes them) and returns (corrected, reports). It is judged by its table,
    one block of each syndrome of the matrix, checked on every block for codes of up to 32
    positions and on ``samples`` random blocks of each error weight (from ``seed``) beyond. A
    function that meets its table is counted exactly over all 2^n blocks, as ``compare --code``
    counts (the code given, or the bench's): ``byReferenceResult`` and ``total``, and the
    ``verdict`` with ``disagreeingBlocks`` and the ``disagreeingSyndromes``, each with both
    decoders' toggled positions and results; ``status`` 1 when any block disagrees. One that
    leaves its table gives only ``decoderUnderTest`` with the ``counterexample``, status 1.
    """
    strict = _flag(strict, "strict")
    if decoder is not None:
        return _judged("compare", matrix, code, decoder, memory, samples, seed,
                       _image(rom, rom_b, layout, rom_format))
    return _compare(matrix, code, memory, strict, _image(rom, rom_b, layout, rom_format))


def survey(
    matrix: PathLike,
    code: CodeLike = None,
    *,
    memory: Optional[int] = None,
    threads: Optional[int] = None,
    rom: Optional[PathLike] = None,
    rom_b: Optional[PathLike] = None,
    layout: Optional[str] = None,
    rom_format: Optional[str] = None,
    decoder: Optional[_judge.DecoderFunction] = None,
    samples: int = 10000,
    seed: int = 1,
) -> Result:
    """What both decoders do with every error pattern, by weight and by burst length, exactly.

    ``bchtool survey MATRIX --json [--code CODE] [--memory BYTES] [--threads T]``: on ``threads``
    threads (default all available), the counts the same on any number.

    ``rom``, ``rom_b``, ``layout`` and ``rom_format`` judge a ROM image in place of the ROM built
    from the matrix, as ``decoder_under_test`` reads it (bchtool's ``--rom`` and its options);
    the result then has bchtool's ``decoderUnderTest`` field.

    ``decoder`` judges a Python function by its table, as ``compare`` does; the survey is then
    ``survey --code``'s (the code given, or the bench's), the ``underTest`` counts its table's,
    on all available threads.
    """
    if decoder is not None:
        return _judged("survey", matrix, code, decoder, memory, samples, seed,
                       _image(rom, rom_b, layout, rom_format))
    return _survey(matrix, code, memory, threads, _image(rom, rom_b, layout, rom_format))


def curve(
    matrix: PathLike,
    code: CodeLike = None,
    *,
    ebn0: Optional[Tuple[float, float, float]] = None,
    p: Optional[Union[Tuple[float, float], Tuple[float, float, float]]] = None,
    per_decade: Optional[int] = None,
    memory: Optional[int] = None,
    rom: Optional[PathLike] = None,
    rom_b: Optional[PathLike] = None,
    layout: Optional[str] = None,
    rom_format: Optional[str] = None,
) -> Result:
    """The exact frame and bit error rates of both decoders and of uncoded transmission.

    ``bchtool curve MATRIX --json``: against Eb/N0 (``ebn0=(FROM, TO, STEP)`` in dB, the default
    0 to 12 in steps of 0.5) or the crossover probability (``p=(FROM, TO, STEP)``, or
    ``p=(FROM, TO)`` with ``per_decade``). ``columns("points")`` gives the rates as arrays.

    ``rom``, ``rom_b``, ``layout`` and ``rom_format`` judge a ROM image in place of the ROM built
    from the matrix, as ``decoder_under_test`` reads it (bchtool's ``--rom`` and its options);
    the result then has bchtool's ``decoderUnderTest`` field.
    """
    ebn0_values = [] if ebn0 is None else _reals(ebn0, "ebn0", (3,), "(FROM, TO, STEP)")
    p_values: List[str] = []
    if p is not None:
        p_values = _reals(p, "p", (2, 3), "(FROM, TO, STEP) or (FROM, TO) with per_decade")
        if len(p_values) == 2 and per_decade is None:
            raise ValueError("p=(FROM, TO) needs per_decade=N, or p=(FROM, TO, STEP)")
    decade = None if per_decade is None else _integer(per_decade, "per_decade")
    image = _image(rom, rom_b, layout, rom_format)
    return _report(_engine.curve, "curve", matrix, code, image,
                   None if memory is None else _integer(memory, "memory"),
                   ebn0_values, p_values, decade)


def simulate(
    matrix: PathLike,
    code: CodeLike = None,
    *,
    p: Optional[float] = None,
    ebn0: Optional[float] = None,
    gaussian: bool = False,
    errors: Optional[int] = None,
    frames: Optional[int] = None,
    seed: Optional[int] = None,
    threads: Optional[int] = None,
    confidence: Optional[float] = None,
    memory: Optional[int] = None,
    rom: Optional[PathLike] = None,
    rom_b: Optional[PathLike] = None,
    layout: Optional[str] = None,
    rom_format: Optional[str] = None,
) -> Result:
    """A Monte-Carlo simulation of both decoders beside the exact rates, as bchtool simulate.

    A binary symmetric channel of crossover ``p``, or BPSK at ``ebn0`` dB (``gaussian``: every
    bit's noise drawn); it stops after ``errors`` frame errors of each decoder or ``frames``
    frames, from the random stream of ``seed`` on ``threads`` threads.

    ``rom``, ``rom_b``, ``layout`` and ``rom_format`` judge a ROM image in place of the ROM built
    from the matrix, as ``decoder_under_test`` reads it (bchtool's ``--rom`` and its options);
    the result then has bchtool's ``decoderUnderTest`` field.
    """
    texts = {}
    for name, value, text in (
        ("p", p, _real),
        ("ebn0", ebn0, _real),
        ("errors", errors, _integer),
        ("frames", frames, _integer),
        ("seed", seed, _integer),
        ("threads", threads, _integer),
        ("confidence", confidence, _real),
    ):
        texts[name] = None if value is None else text(value, name)
    drawn = _flag(gaussian, "gaussian")
    image = _image(rom, rom_b, layout, rom_format)
    return _report(_engine.simulate, "simulate", matrix, code, image,
                   None if memory is None else _integer(memory, "memory"), texts["p"],
                   texts["ebn0"], drawn, texts["errors"], texts["frames"], texts["seed"],
                   texts["threads"], texts["confidence"])


def rom(
    matrix: PathLike,
    code: CodeLike = None,
    *,
    format: str,
    layout: str = "2x2kx8",
    split: bool = False,
) -> Union[bytes, str, Dict[str, Union[bytes, str]]]:
    """The decoder ROM built from the matrix file, as ``bchtool rom`` writes it.

    ``format`` is one of bin, ihex, mem, coe, mif, vhdl, c, asm and ``layout`` one of 2x2kx8,
    4kx8, 2kx16. Returns bytes for bin and the text for the others (asm with its CR LF line
    ends); with ``split`` a dict of each table's file by its suffix ("_a", "_b", ...).
    """
    given = _code_of(code)
    with _spec_of(given) as spec:
        named = given if given.spec else Code.named(spec)
        return _engine.rom(_path_of(matrix), named, format, layout, _flag(split, "split"))
