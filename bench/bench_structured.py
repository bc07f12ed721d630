"""The list path from Python, its nullspace found through the module structure (the default)
against the dense elimination it replaced, timed alternately in one run.

Run it as a script: `python bench/bench_structured.py [--repeats R]`. Each row decodes the same
words one call at a time through rsl.ReedSolomon.decode (one thread, no trace file) both ways
and prints the median time per word and the ratio; rsl_engine.wu_decode (structured, writing its
trace into a scratch directory) is shown beside them for the cost of the trace and the lists.
"""

from __future__ import annotations

import argparse
import os
import random
import statistics
import tempfile
import time

import numpy as np

import rsl
from rsl import _native
from rsl.kernels import isa
from rsl_engine import wu_decode

CASES = [(15, 5, 6), (31, 11, 12), (63, 31, 18), (71, 30, 25), (199, 130, 38)]


def words(n: int, k: int, t: int, count: int) -> list[list[int]]:
    rng = random.Random(n * 1000 + t)
    out = []
    for _ in range(count):
        msg = [rng.randrange(256) for _ in range(k)]
        out.append(rsl.add_errors(rsl.encode(n, k, msg), t, rng))
    return out


def per_word(fn, batch) -> float:
    start = time.perf_counter()
    for w in batch:
        fn(w)
    return (time.perf_counter() - start) / len(batch)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=5, help="alternations per row")
    parser.add_argument("--words", type=int, default=8, help="words per row")
    args = parser.parse_args()
    print(f"{'code':>12} {'errors':>6} {'dense ms':>9} {'structured ms':>13} {'ratio':>6} "
          f"{'wu_decode ms':>12}")
    with tempfile.TemporaryDirectory() as scratch:
        here = os.getcwd()
        os.chdir(scratch)  # wu_decode appends to ./debug.txt
        try:
            for n, k, t in CASES:
                code = rsl.ReedSolomon(n, k)
                batch = [np.array(w, dtype=np.uint8) for w in words(n, k, t, args.words)]
                lists = [list(w) for w in batch]
                dense, structured, engine = [], [], []
                for _ in range(args.repeats):
                    _native._use_dense_interpolation(True)
                    want = [code.decode(w, threads=1).tolist() for w in batch]
                    dense.append(per_word(lambda w: code.decode(w, threads=1), batch))
                    _native._use_dense_interpolation(False)
                    assert [code.decode(w, threads=1).tolist() for w in batch] == want
                    structured.append(per_word(lambda w: code.decode(w, threads=1), batch))
                    engine.append(per_word(lambda w: wu_decode(n, k, w), lists))
                d, s, e = (statistics.median(v) * 1e3 for v in (dense, structured, engine))
                print(f"{f'({n}, {k})':>12} {t:>6} {d:>9.3f} {s:>13.3f} {d / s:>6.1f} {e:>12.3f}",
                      flush=True)
        finally:
            _native._use_dense_interpolation(False)
            os.chdir(here)


if __name__ == "__main__":
    print(f"kernels: {isa()} (RSL_ISA forces another)", flush=True)
    main()
