"""The complete list, decode(radius=r), beside wu_decode's at t_target = r, decode(words, r), in
one run (not part of the tests):

    python bench/bench_list_complete.py [--words 12] [--pairs 200]

- Long codes at the radii the cost model was aimed at: time per word of both on the same random
  words with exactly r errors, on one thread (processor time of the calling thread, the least
  of three runs, so that a busy machine does not skew it), their ratio, and how many words each
  list holds the sent message for. Then each long code's default list_radius, what the model
  predicts a word costs there and what it costs.
- Per number of errors: each long code at its list radius r on words with e errors, for every e
  from n − k + 1 − r (the fewest that can leave a second codeword within r) to r, the time per
  word with the parameters the decoder takes and with those it took before words near their
  classical candidate (e <= (n − k)/2, Λ vanishing at e positions) got their own, the ratio, and
  whether the word's time is within the budget list_radius promises. --step thins the e.
- Short codes at their list radius: on words within r of two codewords (mostly half-way
  between them), how many words each list holds both codewords for.

--baseline DIR also times decode(words, r) of another build of the package on the same words,
in a child process beside each timed radius: the t_target path as it was at some commit, which
the same build's own t_target path no longer is once the kernels both paths share get faster.
Make one with

    git worktree add --detach /tmp/base COMMIT
    .venv/bin/python -m pip install --no-deps --target /tmp/base-site /tmp/base

(the aims above were set against 846a2e0, the t_target path before the complete list).
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from tqdm import tqdm

from rsl import ReedSolomon, _native
from rsl.kernels import isa
from rsl.params import LIST_BUDGET

# (n, k, r, the least speed-up of the complete path over wu_decode's aimed at)
TIMED = [(255, 191, 33, 5.0), (255, 127, 65, 20.0), (255, 127, 68, 1.0), (255, 127, 70, 2.0),
         (255, 127, 72, 1.8), (255, 64, 100, 3.0), (255, 64, 120, 1.2)]
LONG = [(255, 191, 34), (255, 127, 73), (255, 64, 121)]  # code, list radius aimed at
PAIRS = [(15, 5), (31, 11), (63, 31), (71, 30)]
BY_ERRORS = [(255, 191), (255, 127), (255, 64)]


def noisy(code, count, errors, rng):
    sent = rng.integers(0, 256, (count, code.k), dtype=np.uint8)
    words = code.encode(sent)
    for w in words:
        w[rng.permutation(code.n)[:errors]] ^= rng.integers(1, 256, errors, dtype=np.uint8)
    return sent, words


def between(code, r, count, rng):
    """count words within r of two codewords c_a, c_b (d(c_a, c_b) <= 2r), as far from both as
    can be, and both messages."""
    n, k = code.n, code.k
    words, pairs = [], []
    while len(words) < count:
        a = rng.integers(0, 256, k, dtype=np.uint8)
        ca = code.encode(a)
        free = rng.permutation(n)[:int(rng.integers(n - k + 1, min(2 * r, n) + 1))]
        w = ca.copy()
        w[free] = rng.integers(0, 256, len(free), dtype=np.uint8)
        b, ok = code.decode_classical(w, erasures=rng.permutation(free)[:n - k].tolist())
        cb = code.encode(b)
        diff = np.flatnonzero(ca != cb)
        if not ok or len(diff) == 0 or len(diff) > 2 * r:
            continue
        word = ca.copy()
        take = rng.permutation(diff)[:min(max(len(diff) // 2, len(diff) - r), r)]
        word[take] = cb[take]
        words.append(word)
        pairs.append((a.tolist(), b.tolist()))
    return np.array(words), pairs


def both_found(lists, pairs):
    return sum(a in found.tolist() and b in found.tolist()
               for found, (a, b) in zip(lists, pairs, strict=True))


def per_word(call, count):
    best = float("inf")
    for _ in range(3):
        start = time.thread_time()
        call()
        best = min(best, time.thread_time() - start)
    return best / count


# Run by the baseline's interpreter with only the baseline's package on its path: the least
# of three timings of decode(words, r), per word, as per_word takes them.
BASELINE = """
import sys, time
import numpy as np
import rsl
assert rsl.__file__.startswith(sys.argv[2]), f"rsl imported from {rsl.__file__}"
with np.load(sys.argv[1]) as f:
    n, k, r, words = int(f["n"]), int(f["k"]), int(f["r"]), f["words"]
code = rsl.ReedSolomon(n, k)
best = float("inf")
for _ in range(3):
    start = time.thread_time()
    code.decode(words, r, threads=1)
    best = min(best, time.thread_time() - start)
print(best / len(words))
"""


def baseline_per_word(site, n, k, r, words):
    """decode(words, r)'s seconds per word in the build installed at site."""
    site = os.path.abspath(site)
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "words.npz")
        np.savez(path, n=n, k=k, r=r, words=words)
        run = subprocess.run([sys.executable, "-c", BASELINE, path, site], cwd=scratch,
                             env={**os.environ, "PYTHONPATH": site}, capture_output=True,
                             text=True, check=False)
    if run.returncode != 0:
        raise SystemExit(f"the baseline at {site} failed:\n{run.stderr}")
    return float(run.stdout)


def listed(lists, sent):
    return sum(m.tolist() in found.tolist() for found, m in zip(lists, sent, strict=True))


def by_errors(n, k, count, step):
    """The per-error table of one code at its list radius: (e, ms before, ms after) rows."""
    code = ReedSolomon(n, k)
    r = code.list_radius
    rows = []
    for e in range(n - k + 1 - r, r + 1, step):
        sent, words = noisy(code, count, e, np.random.default_rng(n * 1000 + e))
        took = []
        for use in (False, True):  # before, then after: a decoder is made per call
            _native._complete_use_zeros(use)
            took.append(per_word(lambda: code.decode(words, threads=1), len(words)))
            assert listed(code.decode(words, threads=1), sent) == len(words)
        _native._complete_use_zeros(True)
        rows.append((e, *took))
    return r, rows


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--words", type=int, default=12, help="noisy words timed per radius")
    ap.add_argument("--pairs", type=int, default=200, help="two-codeword words per short code")
    ap.add_argument("--step", type=int, default=1, help="errors between rows of the table")
    ap.add_argument("--baseline", metavar="DIR",
                    help="another build's package directory: time its decode(words, r) too")
    ap.add_argument("--timed-only", action="store_true",
                    help="only the timed radii (the speed aims), not the other tables")
    args = ap.parse_args()
    if args.baseline and not os.path.isdir(os.path.join(args.baseline, "rsl")):
        ap.error(f"--baseline {args.baseline}: no rsl package there")

    for n, k in tqdm([] if args.timed_only else BY_ERRORS, desc="by errors", leave=False):
        r, rows = by_errors(n, k, args.words, args.step)
        tqdm.write(f"({n}, {k}) at list_radius {r}, words with e errors, ms/word on one thread "
                   f"(budget {LIST_BUDGET * 1e3:.0f}):")
        tqdm.write("| e | before | after | before / after | within budget |")
        tqdm.write("|---|---|---|---|---|")
        for e, before, after in rows:
            tqdm.write(f"| {e} | {before * 1e3:.2f} | {after * 1e3:.2f} | "
                       f"{before / after:.1f}x | {'yes' if after <= LIST_BUDGET else 'NO'} |")

    for n, k, r, aim in tqdm(TIMED, desc="radii", leave=False):
        code = ReedSolomon(n, k)
        sent, words = noisy(code, args.words, r, np.random.default_rng(n * 1000 + r))
        wu = per_word(lambda: code.decode(words, r, threads=1), len(words))
        complete = per_word(lambda: code.decode(words, radius=r, threads=1), len(words))
        found_wu = listed(code.decode(words, r, threads=1), sent)
        found = listed(code.decode(words, radius=r, threads=1), sent)
        tqdm.write(f"({n}, {k}) r={r}: wu_decode(t_target={r}) {wu * 1e3:.2f} ms/word, "
                   f"complete {complete * 1e3:.2f} ms/word: {wu / complete:.2f}x faster "
                   f"(aim {aim}x: {'met' if wu / complete >= aim else 'NOT met'}); message "
                   f"listed: wu_decode {found_wu}/{len(words)}, complete {found}/{len(words)}")
        if args.baseline:
            base = baseline_per_word(args.baseline, n, k, r, words)
            tqdm.write(f"    baseline's t_target path {base * 1e3:.2f} ms/word: complete "
                       f"{base / complete:.2f}x faster (aim {aim}x: "
                       f"{'met' if base / complete >= aim else 'NOT met'})")

    if args.timed_only:
        return
    for n, k, aim in LONG:
        code = ReedSolomon(n, k)
        r = code.list_radius
        sent, words = noisy(code, args.words, r, np.random.default_rng(n * 1000 + r))
        complete = per_word(lambda: code.decode(words, threads=1), len(words))
        d = (n - k + 1) // 2
        predicted = _native._complete_params(n, k, r, d, 0)["cost"]
        found = listed(code.decode(words, threads=1), sent)
        tqdm.write(f"({n}, {k}) list_radius {r} (aim >= {aim}): {complete * 1e3:.2f} ms/word "
                   f"measured, {predicted * 1e3:.2f} predicted, budget {LIST_BUDGET * 1e3:.0f}; "
                   f"message listed {found}/{len(words)}")

    for n, k in tqdm(PAIRS, desc="codes", leave=False):
        code = ReedSolomon(n, k)
        r = code.list_radius
        near, pairs = between(code, r, args.pairs, np.random.default_rng(n * 1000 + k))
        wu_both = both_found(code.decode(near, -1, threads=1), pairs)
        complete_both = both_found(code.decode(near, threads=1), pairs)
        tqdm.write(f"({n}, {k}) r={r}: both of two codewords listed: wu_decode "
                   f"{wu_both}/{len(pairs)}, complete {complete_both}/{len(pairs)}")


if __name__ == "__main__":
    print(f"kernels: {isa()} (RSL_ISA forces another)", flush=True)
    main()
