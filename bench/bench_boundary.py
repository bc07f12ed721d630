"""What crossing the Python boundary costs, as ratios to a plain Python copy of the same data.

Each figure is the CPU time of a call divided by the time of `[r[:] for r in A]` on the nested
list that the call takes in or gives back, timed in alternation in the same run (the median of
the ratios):

- nullspace of a 2000 × 2000 identity given as lists (the input is nearly all the work);
- build_interp of the (71, 30) problem of a real decode with 25 errors (the 1988 × 1995 result);
- small calls (pmul of two short lists, wu_decode of a (15, 5) word with six errors), as ratios
  to copying their list arguments; compare these between builds to see what the boundary
  adds to a small call.

    python bench/bench_boundary.py [--rounds N]
"""

import argparse
import os
import random
import statistics
import tempfile
import time

import rsl_engine as r
from rsl import noisy_word
from rsl.kernels import isa

# GF(2^8) modulo 0x11d as log tables, α = 2: enough to lay out one interpolation problem.
EXP, LOG = [0] * 510, [0] * 256
_x = 1
for _i in range(255):
    EXP[_i] = EXP[_i + 255] = _x
    LOG[_x] = _i
    _x = (_x << 1) ^ (0x11D if _x & 0x80 else 0)


def gf_mul(a: int, b: int) -> int:
    return 0 if a == 0 or b == 0 else EXP[LOG[a] + LOG[b]]


def cpu_seconds(fn) -> float:
    t = time.process_time_ns()
    fn()
    return (time.process_time_ns() - t) * 1e-9


def paired(call, baseline, rounds: int) -> tuple[float, float, float]:
    """Median times of the call and of its baseline, and the median of their ratio, timed in
    alternation so that a change of load on a shared machine hits both alike."""
    calls, bases = [], []
    for _ in range(rounds):
        calls.append(cpu_seconds(call))
        bases.append(cpu_seconds(baseline))
    ratio = statistics.median(c / b for c, b in zip(calls, bases))
    return statistics.median(calls), statistics.median(bases), ratio


def interp_problem(n: int, k: int, errors: int, seed: int):
    """The arguments of the build_interp call that wu_decode makes for one word."""
    rng = random.Random(seed)
    _, received = noisy_word(n, k, errors, rng)
    Lam, B = r.berlekamp_massey(r.rs_syndromes(n, k, received))
    L_Lam, L_B = len(Lam) - 1, len(B) - 1
    P = r.wu_params(n, k, L_Lam, L_B)
    assert P["ok"], P
    xs, ys, at_infinity = [], [], []
    for p in range(n):
        x = EXP[(255 - p) % 255]  # α^(−p)
        lam, beta = r.peval(Lam, x), r.peval(B, x)
        d = gf_mul(x, beta)
        xs.append(x)
        at_infinity.append(d == 0)
        ys.append(0 if d == 0 or lam == 0 else
                  EXP[(LOG[lam] - LOG[d]) % 255])
    monomials = r.monomial_list(P["Ly"], P["LQ"], P["w"])
    return xs, ys, at_infinity, P["m"], monomials, P["Ly"]


def main() -> None:
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=21)
    rounds = ap.parse_args().rounds

    identity = [[int(i == j) for j in range(2000)] for i in range(2000)]
    args = interp_problem(71, 30, 25, seed=71030)
    M = r.build_interp(*args)
    rng = random.Random(15)
    msg, received = noisy_word(15, 5, 6, rng)
    a, b = list(received), [3, 1, 4, 1, 5]

    os.chdir(tempfile.mkdtemp())  # wu_decode appends to ./debug.txt
    assert msg in r.wu_decode(15, 5, received)
    assert r.nullspace(identity) == []

    def copy(A):
        return lambda: [row[:] for row in A]

    def repeat(fn, times):
        return lambda: [fn() for _ in range(times)]

    # (name, call, baseline, calls per round, target ratio)
    cases = [
        ("nullspace 2000 × 2000 identity", lambda: r.nullspace(identity), copy(identity), 1, 1.5),
        (f"build_interp (71, 30) → {len(M)} × {len(M[0])}", lambda: r.build_interp(*args),
         copy(M), 1, 1.5),
        ("pmul of 15 and 5 coefficients", repeat(lambda: r.pmul(a, b), 1000),
         repeat(lambda: (a[:], b[:]), 1000), 1000, None),
        ("wu_decode (15, 5), 6 errors", repeat(lambda: r.wu_decode(15, 5, received), 20),
         repeat(lambda: received[:], 20), 20, None),
    ]
    print(f"{'call':40} {'per call':>12} {'copy':>12} {'ratio':>8}  target")
    for name, call, baseline, per, target in cases:
        t_call, t_copy, ratio = paired(call, baseline, rounds)
        goal = f"≤ {target}×" if target else ""
        print(f"{name:40} {t_call / per * 1e6:10.2f}µs {t_copy / per * 1e6:10.2f}µs "
              f"{ratio:7.2f}×  {goal}")


if __name__ == "__main__":
    print(f"kernels: {isa()} (RSL_ISA forces another)", flush=True)
    main()
