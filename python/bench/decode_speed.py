#!/usr/bin/env python3
"""decode from Python against the C++ batch decoder on the same array.

    cmake --preset bench && cmake --build --preset bench --target bchbench_engine
    PYTHONPATH=build-bench/python /usr/bin/python3 python/bench/decode_speed.py [--blocks 1e7]

For each decoder the same uint32 blocks are decoded into the same output arrays, best of
--runs, taking turns: by the C++ batch decoder timed inside the extension (time_batch_decode, no Python
between the runs), and by Decoder.decode called from Python with out= and reports= given. The
ratio is Python's time over C++'s; 1.00 means the binding adds nothing. The last columns are
decode without out= and reports=, into new arrays each call, against the same C++ figure: the
difference is the first touch of the new arrays' pages, which any new output pays.
"""

import argparse
import pathlib
import time

import numpy as np

import bchbench
from bchbench import _engine

SOURCE = pathlib.Path(__file__).resolve().parents[2]


def best_of(runs, call):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--blocks", type=float, default=1e7, help="blocks per decode (1e7)")
    parser.add_argument("--runs", type=int, default=7, help="runs, the best counted (7)")
    parser.add_argument("--matrix", default=str(SOURCE / "app" / "data" / "matrix.txt"))
    args = parser.parse_args()
    count = int(args.blocks)

    rng = np.random.default_rng(1)
    blocks = rng.integers(0, 2**32, count, dtype=np.uint64).astype(np.uint32)
    out = np.empty_like(blocks)
    reports = np.empty(count, dtype=np.uint8)
    decoders = [
        ("bench reference", bchbench.reference_decoder()),
        ("bench under test", bchbench.decoder_under_test(args.matrix)),
        ("bch-15-7 reference", bchbench.reference_decoder("bch-15-7")),
    ]
    print(f"{count} blocks, batch path {bchbench.batch_path()}, best of {args.runs} runs")
    print(f"{'decoder':20} {'C++ ms':>8} {'Python ms':>10} {'ratio':>6} {'new arrays ms':>14} "
          f"{'ratio':>6}")
    for name, decoder in decoders:
        n = decoder.code.n
        held = blocks if n == 32 else blocks & np.uint32(2**n - 1)
        # The three take turns, run by run, so that a busy moment of the machine meets each.
        cpp = given = fresh = float("inf")
        for _ in range(args.runs):
            cpp = min(cpp, _engine.time_batch_decode(decoder, held, out, reports, 1))
            given = min(given, best_of(1, lambda: decoder.decode(held, out=out, reports=reports)))
            fresh = min(fresh, best_of(1, lambda: decoder.decode(held)))
        print(f"{name:20} {cpp * 1e3:8.2f} {given * 1e3:10.2f} {given / cpp:6.2f} "
              f"{fresh * 1e3:10.2f} {fresh / cpp:6.2f}")


if __name__ == "__main__":
    main()
