"""wu_decode from Python, per (255, 223) word with 16 random errors, beside reedsolo's decode
timed alternately on the same words; and per word on the list-decoding path, beyond the
classical radius, up to the largest interpolation problems the decoder accepts ((71, 30):
1988 × 1995, (199, 130): 1990 × 1992).

Not part of the tests: `python bench/bench_wu_decode.py [--rounds R]` (scripts/dev.sh bench runs
it). The words come from the package's encoder and error channel (rsl.noisy_word).
"""

import argparse
import os
import random
import statistics
import tempfile
import time

from reedsolo import RSCodec

from rsl import noisy_word
from rsl.kernels import isa
from rsl_engine import wu_decode

N, K, ERRORS = 255, 223, 16
# (n, k, errors, words): the two largest cost milliseconds per word, so they decode fewer.
LIST_PATH = [(15, 5, 6, 32), (31, 11, 12, 32), (71, 30, 25, 4), (199, 130, 38, 4)]


def cpu_seconds(fn) -> float:
    t = time.process_time()
    fn()
    return time.process_time() - t


def classical(rounds: int) -> str:
    rng = random.Random(2024)
    words = [noisy_word(N, K, ERRORS, rng) for _ in range(64)]
    codec = RSCodec(N - K, nsize=N)
    # reedsolo numbers the word from the top coefficient down: its codeword is ours reversed.
    reversed_words = [(msg, bytearray(reversed(r))) for msg, r in words]

    def ours():
        for msg, r in words:
            assert wu_decode(N, K, r, 0) == [msg]

    def theirs():
        for msg, r in reversed_words:
            assert list(reversed(codec.decode(r)[0])) == msg

    # Alternated, so that a change of load on a shared machine hits both alike.
    t_ours, t_theirs = [], []
    for _ in range(rounds):
        t_ours.append(cpu_seconds(ours) / len(words))
        t_theirs.append(cpu_seconds(theirs) / len(words))
    ratio = statistics.median(b / a for a, b in zip(t_ours, t_theirs))
    return (f"({N}, {K}), {ERRORS} errors: wu_decode(..., 0) {statistics.median(t_ours) * 1e6:.1f} µs"
            f" per word, reedsolo {statistics.median(t_theirs) * 1e6:.0f} µs; reedsolo / ours "
            f"{ratio:.0f}× (median of {rounds} alternated rounds, CPU time)")


def list_path(n: int, k: int, errors: int, count: int) -> str:
    rng = random.Random(n * 1000 + k)
    cases = [noisy_word(n, k, errors, rng) for _ in range(count)]
    found = sum(msg in wu_decode(n, k, r, -1) for msg, r in cases)
    per_word = [cpu_seconds(lambda r=r: wu_decode(n, k, r, -1)) for _, r in cases]
    return (f"({n}, {k}), {errors} errors: {statistics.median(per_word) * 1e3:.2f} ms per word "
            f"(median of {count} words, CPU time), message found in {found} of {count}")


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--rounds", type=int, default=5, help="alternations of the classical pair")
    args = ap.parse_args()
    if args.rounds < 1:
        ap.error("--rounds must be at least 1")
    with tempfile.TemporaryDirectory() as scratch:
        here = os.getcwd()
        os.chdir(scratch)  # wu_decode appends to ./debug.txt
        try:
            print(classical(args.rounds), flush=True)
            print("list path, beyond the classical radius:")
            for case in LIST_PATH:
                print("  " + list_path(*case), flush=True)
        finally:
            os.chdir(here)


if __name__ == "__main__":
    print(f"kernels: {isa()} (RSL_ISA forces another)", flush=True)
    main()
