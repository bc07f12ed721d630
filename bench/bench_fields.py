"""rsl._native over other fields beside the default GF(2^8)/0x11d, in one run (not part of the
tests):

    python bench/bench_fields.py [--words 2000] [--baseline /path/to/other/python]

Per word, on one thread (processor time of the calling thread, best of --repeats):
- encode and errors-only classical decoding at the classical radius, the same (n, k) over a
  second field and over the default one: 0x187 vs 0x11d at (255, 223) and (71, 30), GF(64)'s
  0x43 vs 0x11d at (63, 31), GF(16)'s 0x13 vs 0x11d at (15, 5); the ratio other / default;
- decode_within at the list radius (at most max_radius), words with that many errors, over a
  second field and the default one: 0x187 vs 0x11d at (255, 191) and (71, 30), 0x43 vs 0x11d
  at (63, 31); the ratio other / default;
- with --baseline, the default field's encode, classical decode and decode_within at the list
  radius (at most max_radius) against that interpreter's rsl._native (say, main's build) on the same words: the
  ratio this build / baseline.
"""

import argparse
import json
import subprocess
import sys
import time

import numpy as np

from rsl import _native
from rsl.kernels import isa

PAIRS = [(0x187, 255, 223), (0x187, 71, 30), (0x43, 63, 31), (0x13, 15, 5)]
DEFAULT = 0x11D
# The default field's codes timed against a baseline build, decode_within at the list radius (or
# at the largest radius it serves, when that is smaller).
BASELINE_CODES = [(255, 223), (255, 191), (71, 30), (63, 31), (15, 5)]
# The complete list decoder over a second field against the default one.
WITHIN_PAIRS = [(0x187, 255, 191), (0x187, 71, 30), (0x43, 63, 31)]


def words_with_errors(n, k, prim, count, errors, seed, keyword=True):
    rng = np.random.default_rng(seed)
    size = 1 << (prim.bit_length() - 1)
    msgs = rng.integers(0, size, (count, k), dtype=np.uint8)
    kw = {"prim": prim} if keyword else {}
    words = _native.encode(n, k, msgs, 1, **kw)
    for w in words:
        w[rng.permutation(n)[:errors]] ^= rng.integers(1, size, errors, dtype=np.uint8)
    return msgs, words


def best(call, repeats):
    times = []
    for _ in range(repeats):
        start = time.thread_time()
        call()
        times.append(time.thread_time() - start)
    return min(times)


def within_radius(n, k):
    return min(_native.list_radius(n, k), _native.max_radius(n, k))


def within_words(n, k, prim, words, r, keyword=True):
    """Words with r errors, as many as fill about 0.2 s of decode_within (a list decode costs
    from microseconds to milliseconds), at most `words`."""
    kw = {"prim": prim} if keyword else {}
    _, probe = words_with_errors(n, k, prim, 10, r, n + k, keyword)
    per = best(lambda: _native.decode_within(n, k, probe, r, 1, **kw), 1) / 10
    count = int(min(words, max(10, 0.2 / max(per, 1e-9))))
    return words_with_errors(n, k, prim, count, r, n + k, keyword)[1]


def default_field_times(words, repeats):
    """us/word of the default field's calls, with the keyword-free signatures a baseline build
    also has."""
    out = {}
    for n, k in BASELINE_CODES:
        msgs, noisy = words_with_errors(n, k, DEFAULT, words, (n - k) // 2, n * k, keyword=False)
        r = within_radius(n, k)
        within = within_words(n, k, DEFAULT, words, r, keyword=False)
        out[f"{n},{k}"] = {
            "encode": best(lambda: _native.encode(n, k, msgs, 1), repeats) / words * 1e6,
            "classical": best(lambda: _native.decode_classical(n, k, noisy, None, 1), repeats)
            / words * 1e6,
            "within": best(lambda: _native.decode_within(n, k, within, r, 1), repeats)
            / len(within) * 1e6,
        }
    return out


def compare_fields(words, repeats):
    for prim, n, k in PAIRS:
        t = {}
        for p in (prim, DEFAULT):
            msgs, noisy = words_with_errors(n, k, p, words, (n - k) // 2, n * k)
            enc = best(lambda: _native.encode(n, k, msgs, 1, prim=p), repeats)
            dec = best(lambda: _native.decode_classical(n, k, noisy, None, 1, prim=p), repeats)
            got, ok = _native.decode_classical(n, k, noisy, None, 1, prim=p)
            assert ok.all() and (got == msgs).all()
            t[p] = (enc / words * 1e6, dec / words * 1e6)
        (e1, d1), (e0, d0) = t[prim], t[DEFAULT]
        print(f"({n}, {k}) {prim:#x} vs {DEFAULT:#x}: encode {e1:.2f} / {e0:.2f} us/word = "
              f"{e1 / e0:.2f}x, classical decode {d1:.2f} / {d0:.2f} us/word = {d1 / d0:.2f}x")


def compare_within(words, repeats):
    for prim, n, k in WITHIN_PAIRS:
        r = within_radius(n, k)
        t = {}
        for p in (prim, DEFAULT):
            noisy = within_words(n, k, p, words, r)
            t[p] = best(lambda: _native.decode_within(n, k, noisy, r, 1, prim=p), repeats)
            t[p] = t[p] / len(noisy) * 1e6
        w1, w0 = t[prim], t[DEFAULT]
        print(f"({n}, {k}) {prim:#x} vs {DEFAULT:#x}: decode_within at radius {r} "
              f"{w1:.1f} / {w0:.1f} us/word = {w1 / w0:.2f}x")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--words", type=int, default=2000, help="words timed per code")
    ap.add_argument("--repeats", type=int, default=5, help="timings per measurement; the best")
    ap.add_argument("--baseline", help="a Python whose rsl._native is the baseline build")
    ap.add_argument("--json", action="store_true", help=argparse.SUPPRESS)  # the baseline's half
    args = ap.parse_args()
    if args.json:
        print(json.dumps(default_field_times(args.words, args.repeats)))
        return
    compare_fields(args.words, args.repeats)
    compare_within(args.words, args.repeats)
    if not args.baseline:
        return
    # Alternate the two builds so that a change in the machine's load hits both.
    cmd = [__file__, "--json", "--words", str(args.words), "--repeats", str(args.repeats)]
    runs = {"this": [], "baseline": []}
    for _ in range(2):
        for who, python in (("this", sys.executable), ("baseline", args.baseline)):
            out = subprocess.run([python, *cmd], capture_output=True, text=True, check=True)
            runs[who].append(json.loads(out.stdout))
    for code in runs["this"][0]:
        parts = []
        for what in ("encode", "classical", "within"):
            this = min(r[code][what] for r in runs["this"])
            base = min(r[code][what] for r in runs["baseline"])
            parts.append(f"{what} {this:.2f} / {base:.2f} us/word = {this / base:.2f}x")
        print(f"default field ({code}) this / baseline: " + ", ".join(parts))


if __name__ == "__main__":
    print(f"kernels: {isa()} (RSL_ISA forces another)", flush=True)
    main()
