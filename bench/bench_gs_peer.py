"""The complete list decoder against SageMath's Guruswami–Sudan decoder, an independent
implementation of list decoding, on words that lie within the radius of two codewords: both
lists compared (every codeword within the radius, found by each), and the time per word of
each, measured in the same run (not part of the tests).

Sage is not a dependency of rsl; it runs in its own environment, in a child process:

    python3.13 -m venv /tmp/sage && /tmp/sage/bin/pip install passagemath-modules \\
        passagemath-flint passagemath-pari passagemath-symbolics
    python bench/bench_gs_peer.py --sage-python /tmp/sage/bin/python [--long]

The codes are rsl's: position p has the locator α^p in GF(2)[x]/0x11d and the codewords are
the c with c(α^j) = 0 for j < n − k, which is the generalized Reed–Solomon code with
evaluation points α^p and column multipliers 1 / Π_{q≠p} (α^p − α^q) that Sage is given.
"""

import argparse
import json
import subprocess
import sys
import time

import numpy as np

from rsl import ReedSolomon
from rsl.kernels import isa

SAGE_SIDE = r"""
import json, sys, time
from sage.all__sagemath_modules import GF, PolynomialRing, codes, vector, prod
import sage.all__sagemath_symbolics  # the decoder's Johnson radius takes square roots
job = json.load(sys.stdin)
n, k, r = job["n"], job["k"], job["radius"]
x = PolynomialRing(GF(2), "x").gen()
F = GF(2**8, "a", modulus=x**8 + x**4 + x**3 + x**2 + 1)
a = F.gen()
points = [a**p for p in range(n)]
v = [1 / prod(points[p] - points[q] for q in range(n) if q != p) for p in range(n)]
decoder = codes.GeneralizedReedSolomonCode(points, k, v).decoder("GuruswamiSudan", tau=r)
out = []
for word in job["words"]:
    start = time.perf_counter()
    found = decoder.decode_to_code(vector(F, [F.from_integer(s) for s in word]))
    out.append({"seconds": time.perf_counter() - start,
                "codewords": sorted([c.to_integer() for c in cw] for cw in found)})
json.dump(out, sys.stdout)
"""


def two_codeword_words(code, radius, count, seed):
    """Words within radius of two codewords: c1, and c2 = c1 + δ with δ of weight at most
    n − k + 1 (one message symbol set), the word taking half of δ, and errors elsewhere up
    to the radius from both."""
    rng = np.random.default_rng(seed)
    n, k = code.n, code.k
    words = []
    while len(words) < count:
        first = rng.integers(0, 256, k, dtype=np.uint8)
        unit = np.zeros(k, np.uint8)
        unit[rng.integers(k)] = rng.integers(1, 256)
        delta = code.encode(unit)
        support = np.flatnonzero(delta)
        if len(support) > 2 * radius:
            continue
        word = code.encode(first)
        half = rng.permutation(support)[: len(support) // 2]
        word[half] ^= delta[half]
        rest = rng.permutation(np.setdiff1d(np.arange(n), support))
        extra = radius - (len(support) + 1) // 2
        word[rest[:extra]] ^= rng.integers(1, 256, extra, dtype=np.uint8)
        words.append(word)
    return np.array(words)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sage-python", required=True)
    parser.add_argument("--long", action="store_true", help="also (63, 31) at 18 (minutes)")
    args = parser.parse_args()
    cases = [(15, 5, 6, 10), (31, 11, 12, 5), (15, 3, 8, 5)]
    if args.long:
        cases.append((63, 31, 18, 2))
    for n, k, r, count in cases:
        code = ReedSolomon(n, k)
        words = two_codeword_words(code, r, count, n * 100 + k)
        job = json.dumps({"n": n, "k": k, "radius": r, "words": words.tolist()})
        sage = json.loads(subprocess.run([args.sage_python, "-c", SAGE_SIDE], input=job,
                                         capture_output=True, text=True, check=True).stdout)
        start = time.perf_counter()
        for w in words:  # one word a call, as Sage decodes them
            code.decode(w, radius=r, with_codewords=True)
        one_seconds = (time.perf_counter() - start) / len(words)
        batch = np.repeat(words, 2000 // len(words), axis=0)  # and in a batch, on one thread
        start = time.perf_counter()
        code.decode(batch, radius=r, threads=1)
        ours_seconds = (time.perf_counter() - start) / len(batch)
        same = both = 0
        for w, theirs in zip(words, sage):
            mine = sorted(code.decode(w, radius=r, with_codewords=True).codewords.tolist())
            same += mine == theirs["codewords"]
            both += len(mine) >= 2
        sage_seconds = float(np.mean([s["seconds"] for s in sage]))
        print(f"({n}, {k}) at radius {r}: {len(words)} words, lists equal for {same}, two or "
              f"more codewords in ours for {both}; per word Sage {sage_seconds:.3g} s, rsl "
              f"{one_seconds * 1e6:.0f} us a call ({sage_seconds / one_seconds:,.0f}x), "
              f"{ours_seconds * 1e6:.0f} us in a batch ({sage_seconds / ours_seconds:,.0f}x)")


if __name__ == "__main__":
    print(f"kernels: {isa()} (RSL_ISA forces another)", flush=True)
    sys.exit(main())
