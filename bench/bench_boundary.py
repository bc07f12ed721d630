"""What crossing the Python boundary costs, as ratios to a plain Python copy of the same data.

Each figure is the median CPU time of a call divided by the median time of `[r[:] for r in A]`
on the nested list that the call takes in or gives back, measured in the same run:

- nullspace of a 2000 × 2000 identity given as lists (the input is nearly all the work);
- build_interp of the (71, 30) problem of a real decode with 25 errors (the 1988 × 1995 result);
- small calls (pmul of two short lists, wu_decode of a (15, 5) word with six errors), as ratios
  to copying a 15-entry list, to show that the boundary adds nothing to them.

    python bench/bench_boundary.py [--rounds N]
"""

import argparse
import os
import random
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))
import rs_codec  # noqa: E402

import rsl_engine as r  # noqa: E402


def median_time(fn, rounds: int) -> float:
    out = []
    for _ in range(rounds):
        t = time.process_time_ns()
        fn()
        out.append(time.process_time_ns() - t)
    return statistics.median(out) * 1e-9


def interp_problem(n: int, k: int, errors: int, seed: int):
    """The arguments of the build_interp call that wu_decode makes for one word."""
    rng = random.Random(seed)
    _, word = rs_codec.random_codeword(n, k, rng)
    received = rs_codec.corrupt(word, rng.sample(range(n), errors), rng)
    Lam, B = r.berlekamp_massey(r.rs_syndromes(n, k, received))
    L_Lam, L_B = len(Lam) - 1, len(B) - 1
    P = r.wu_params(n, k, L_Lam, L_B)
    assert P["ok"], P
    xs, ys, at_infinity = [], [], []
    for p in range(n):
        x = rs_codec.EXP[(255 - p) % 255]  # α^(−p)
        lam, beta = r.peval(Lam, x), r.peval(B, x)
        d = rs_codec.mul(x, beta)
        xs.append(x)
        at_infinity.append(d == 0)
        ys.append(0 if d == 0 or lam == 0 else
                  rs_codec.EXP[(rs_codec.LOG[lam] - rs_codec.LOG[d]) % 255])
    monomials = r.monomial_list(P["Ly"], P["LQ"], P["w"])
    return xs, ys, at_infinity, P["m"], monomials, P["Ly"]


def main() -> None:
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=15)
    rounds = ap.parse_args().rounds

    identity = [[int(i == j) for j in range(2000)] for i in range(2000)]
    args = interp_problem(71, 30, 25, seed=71030)
    M = r.build_interp(*args)
    rng = random.Random(15)
    msg, word = rs_codec.random_codeword(15, 5, rng)
    received = rs_codec.corrupt(word, rng.sample(range(15), 6), rng)
    a, b = list(word), [3, 1, 4, 1, 5]

    os.chdir(tempfile.mkdtemp())  # wu_decode appends to ./debug.txt
    assert msg in r.wu_decode(15, 5, received)
    assert r.nullspace(identity) == []

    def copy(A):
        return lambda: [row[:] for row in A]

    def repeat(fn, times):
        return lambda: [fn() for _ in range(times)]

    small = 1000  # calls per round for the small figures
    cases = [
        ("nullspace 2000 × 2000 identity", lambda: r.nullspace(identity), copy(identity), 1.5),
        (f"build_interp (71, 30) → {len(M)} × {len(M[0])}", lambda: r.build_interp(*args),
         copy(M), 1.5),
        ("pmul of 15 and 5 coefficients", repeat(lambda: r.pmul(a, b), small),
         repeat(lambda: a[:], small), None),
        ("wu_decode (15, 5), 6 errors", repeat(lambda: r.wu_decode(15, 5, received), 20),
         repeat(lambda: a[:], 20), None),
    ]
    print(f"{'call':40} {'time':>10} {'copy':>10} {'ratio':>7}  target")
    for name, call, baseline, target in cases:
        t_call, t_copy = median_time(call, rounds), median_time(baseline, rounds)
        per = small if name.startswith("pmul") else (20 if name.startswith("wu_") else 1)
        goal = f"≤ {target}×" if target else ""
        print(f"{name:40} {t_call / per * 1e3:9.4f}ms {t_copy / per * 1e3:9.4f}ms "
              f"{t_call / t_copy:6.2f}×  {goal}")


if __name__ == "__main__":
    main()
