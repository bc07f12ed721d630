"""The complete list path's cost model, measured: per-word times of the actual decoder at forced
multiplicities, and the weights of src/decoder/complete_cost.cpp fitted to them (not part of
the tests):

    .venv/bin/python bench/fit_complete_cost.py [--words 6] [--extra 8] [--check]

To refit after the interpolation or the root search changes: build (scripts/dev.sh setup), run
the line above on an otherwise idle machine (about two minutes on one core with the defaults:
multiplicities up to 12 on (255, 64), so that the model's m² term gets its weight, and a word
each at high multiplicities on short codes, where the Taylor tables' updates weigh), paste the
constexpr block it prints last over the one in src/decoder/complete_cost.cpp, rebuild, and check the C++ tests (CompleteParams.*) and bench/bench_list_complete.py:
list_radius moves with the weights. On a busy machine the weights wander (a term can drop to
0); run it twice and keep a fit whose predicted / measured spread is the narrower.

For each code and radius t below, random words with exactly t errors are decoded on one thread
by decode_within at the cheapest multiplicity with parameters and at the next --extra ones
(processor time of the calling thread, the least of three runs). The stages' operation counts
of each parameter set (the features of the model, named in complete_cost.cpp) are fitted to
the seconds per word by non-negative least squares, each row weighted by 1/seconds so that the
relative error counts; the weights, and each sample's predicted / measured ratio, are printed.
--check times instead one word at each radius of CHECKS, past the work bound, against the
model's prediction and says whether the decoder accepts the radius.
"""

import argparse
import time

import numpy as np
from scipy.optimize import nnls
from tqdm import tqdm

from rsl import ReedSolomon, _native
from rsl.kernels import isa

# (n, k) and the radii sampled: from just past the classical radius to where m grows.
CODES = [
    (71, 30, [21, 23, 24, 25]),
    (199, 130, [35, 37, 38]),
    (255, 191, [33, 34]),
    (255, 127, [65, 68, 70, 71, 72, 73]),
    (255, 64, [100, 110, 115, 118, 120, 121]),
]
# Short codes at high multiplicities, where max_radius asks for m of 25 to 70: (n, k, radius,
# the forced multiplicities), each word well within the interpolation's work bound.
HIGH_M = [
    (31, 3, 22, [15, 25, 35, 45, 50]),
    (60, 13, 32, [15, 25, 35]),
    (60, 19, 26, [15, 25, 35]),
    (255, 127, 75, [15, 17]),
    (255, 64, 127, [25]),
]
FEATURES = ["C·L·nu", "n·m·L·nu", "C·L²", "n·m·L²", "dim²·nu", "K·L²·nu", "n·N", "C·L·m²",
            "C·L²·nu"]
# The weight each feature has in complete_cost.cpp; the others were tried and got none.
CONSTANTS = {"C·L·nu": "a_K", "n·m·L·nu": "a_T", "n·m·L²": "a_L", "K·L²·nu": "a_R", "n·N": "a_0",
             "C·L²·nu": "a_Q"}


def features(n, k, P):
    C, L, nu, K, m = P["equations"], P["Ly"] + 1, P["nu"], P["K"], P["m"]
    dim = max(nu - C, 1)
    return [C * L * nu, n * m * L * nu, C * L * L, n * m * L * L, dim * dim * nu,
            K * L * L * nu, n * (n - k), C * L * m * m, C * L * L * nu]


def noisy(code, count, errors, rng):
    words = code.encode(rng.integers(0, 256, (count, code.k), dtype=np.uint8))
    for w in words:
        w[rng.permutation(code.n)[:errors]] ^= rng.integers(1, 256, errors, dtype=np.uint8)
    return words


def per_word(n, k, words, t, m, repeat=3):
    best = float("inf")
    for _ in range(repeat):
        start = time.thread_time()
        _native.decode_within(n, k, words, t, 1, m)
        best = min(best, time.thread_time() - start)
    return best / len(words)


def samples(words_per_point, extra):
    _native._complete_interp_work(float("inf"))  # time the words past the work bound too
    rows = []
    for n, k, radii in tqdm(CODES, desc="codes", leave=False):
        code = ReedSolomon(n, k)
        d = (n - k + 1) // 2
        for t in tqdm(radii, desc=f"({n}, {k})", leave=False):
            first = next(m for m in range(1, 129) if _native._complete_params(n, k, t, d, m))
            words = noisy(code, words_per_point, t, np.random.default_rng(t))
            for m in range(first, first + extra + 1):
                P = _native._complete_params(n, k, t, d, m)
                if P is None:
                    continue
                try:
                    seconds = per_word(n, k, words, t, m)
                except MemoryError:  # the root search's work bound
                    continue
                rows.append((n, k, t, P, seconds))
    for n, k, t, ms in tqdm(HIGH_M, desc="high m", leave=False):
        d = (n - k + 1) // 2
        words = noisy(ReedSolomon(n, k), 1, t, np.random.default_rng(t))
        for m in ms:
            if (P := _native._complete_params(n, k, t, d, m)) is None:
                continue
            try:
                rows.append((n, k, t, P, per_word(n, k, words, t, m, repeat=1)))
            except RuntimeError:  # past a work bound
                continue
    return rows


MAX_SECONDS = 5.0  # complete_max_seconds: a radius predicted past it is refused
# Radii that cost 7 to 20 times their prediction before the C·L²·nu term: the model's checks.
CHECKS = [(60, 13, 33), (60, 19, 27), (31, 3, 23), (255, 64, 127), (255, 127, 75)]


def check():
    """Each check's parameters as the decoder chooses them, predicted and measured seconds for
    one random word (the work bound lifted), and whether the decoder accepts the radius."""
    _native._complete_interp_work(float("inf"))
    for n, k, t in CHECKS:
        P = _native._complete_params(n, k, t, (n - k + 1) // 2, 0)
        word = np.random.default_rng(1).integers(0, 256, (1, n), dtype=np.uint8)
        seconds = per_word(n, k, word, t, P["m"], repeat=1)
        accepted = P["cost"] <= MAX_SECONDS
        print(f"({n}, {k}) radius {t}: m={P['m']} Ly={P['Ly']} nu={P['nu']}, predicted "
              f"{P['cost']:.2f} s, measured {seconds:.2f} s, ratio {P['cost'] / seconds:.2f}, "
              f"{'accepted' if accepted else 'refused'}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--words", type=int, default=6, help="words timed per parameter set")
    ap.add_argument("--extra", type=int, default=8, help="multiplicities past the first")
    ap.add_argument("--check", action="store_true",
                    help="only time the checks (a minute or two a word at most) against the model")
    args = ap.parse_args()
    if args.check:
        return check()

    rows = samples(args.words, args.extra)
    X = np.array([features(n, k, P) for n, k, _, P, _ in rows], float)
    y = np.array([s for *_, s in rows])
    # Every feature, to show which ones the data asks for; then the model's own, whose
    # weights are the ones to paste (a weight fitted beside a term the model lacks is skewed).
    weights, _ = nnls(X / y[:, None], np.ones(len(y)))
    for name, a in zip(FEATURES, weights, strict=True):
        print(f"{name:>10}: {a:.3g} s")
    unused = [name for name, a in zip(FEATURES, weights, strict=True)
              if a > 0 and name not in CONSTANTS]
    if unused:
        print(f"note: {', '.join(unused)} got weight, which complete_cost.cpp has no term for; "
              f"the weights below are fitted without them")
    model = [i for i, name in enumerate(FEATURES) if name in CONSTANTS]
    fitted, _ = nnls(X[:, model] / y[:, None], np.ones(len(y)))
    weights = np.zeros(len(FEATURES))
    weights[model] = fitted
    ratio = X @ weights / y
    for (n, k, t, P, s), q in zip(rows, ratio, strict=True):
        print(f"({n}, {k}) t={t} m={P['m']} Ly={P['Ly']} LQ={P['LQ']} nu={P['nu']}: "
              f"{s * 1e3:.3f} ms measured, predicted / measured {q:.2f}")
    print(f"predicted / measured: median {np.median(ratio):.2f}, "
          f"from {ratio.min():.2f} to {ratio.max():.2f}")
    print("// The fitted weights, in seconds per operation (bench/fit_complete_cost.py prints them).")
    for name, a in zip(FEATURES, weights, strict=True):
        if name in CONSTANTS:
            print(f"constexpr double {CONSTANTS[name]} = {a:.2g};")


if __name__ == "__main__":
    print(f"kernels: {isa()} (RSL_ISA forces another)", flush=True)
    main()
