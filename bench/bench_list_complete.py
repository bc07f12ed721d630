"""The complete list, decode(radius=list_radius), beside wu_decode's, decode(t_target=-1), in one
run (not part of the tests):

    python bench/bench_list_complete.py [--words 200] [--pairs 400]

For (15, 5), (31, 11), (63, 31) and (71, 30) at the list radius r, on one thread:
- time per word of both on the same words with r errors, and their ratio (processor time of
  the calling thread, so that a busy machine does not skew it);
- on words within r of two codewords (mostly half-way between them), how many words each list
  holds both codewords for.
"""

import argparse
import time

import numpy as np
from tqdm import tqdm

from rsl import ReedSolomon

CODES = [(15, 5), (31, 11), (63, 31), (71, 30)]


def noisy(code, count, errors, rng):
    words = code.encode(rng.integers(0, 256, (count, code.k), dtype=np.uint8))
    for w in words:
        w[rng.permutation(code.n)[:errors]] ^= rng.integers(1, 256, errors, dtype=np.uint8)
    return words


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


def cpu_time(call):
    start = time.thread_time()
    call()
    return time.thread_time() - start


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--words", type=int, default=200, help="noisy words timed per code")
    ap.add_argument("--pairs", type=int, default=400, help="two-codeword words per code")
    args = ap.parse_args()

    for n, k in tqdm(CODES, desc="codes", leave=False):
        code = ReedSolomon(n, k)
        r = code.list_radius
        rng = np.random.default_rng(n * 1000 + k)
        words = noisy(code, args.words, r, rng)
        wu = min(cpu_time(lambda: code.decode(words, threads=1)) for _ in range(3))
        complete = min(cpu_time(lambda: code.decode(words, radius=r, threads=1))
                       for _ in range(3))
        near, pairs = between(code, r, args.pairs, rng)
        wu_both = both_found(code.decode(near, threads=1), pairs)
        complete_both = both_found(code.decode(near, radius=r, threads=1), pairs)
        tqdm.write(f"({n}, {k}) r={r}: wu_decode {wu / len(words) * 1e3:.3f} ms/word, "
                   f"complete {complete / len(words) * 1e3:.3f} ms/word, complete / wu_decode "
                   f"{complete / wu:.2f}x; both of two codewords listed: wu_decode "
                   f"{wu_both}/{len(pairs)}, complete {complete_both}/{len(pairs)}")


if __name__ == "__main__":
    main()
