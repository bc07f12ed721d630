"""The main job: list decoding a real Reed–Solomon word beyond the classical radius.

A message is encoded in the (15, 5) code, which corrects ⌊(n − k)/2⌋ = 5 errors classically,
hit by 6 errors, and decoded with wu_decode; then the success rate of the list decoder per
number of errors is measured on a few random words of the (31, 11) code.
"""

import os
import random
import tempfile

from rs_words import noisy_word, radius, success_table

from rsl_engine import wu_decode

N, K = 15, 5


def main() -> None:
    rng = random.Random(2026)
    errors = (N - K) // 2 + 1
    msg, received = noisy_word(N, K, errors, rng)
    print(f"RS({N}, {K}): classical radius {(N - K) // 2}, list decoding radius {radius(N, K)}")
    print(f"message        {msg}")
    print(f"received       {received}  ({errors} errors)")

    with tempfile.TemporaryDirectory() as tmp:
        here = os.getcwd()
        os.chdir(tmp)  # wu_decode appends its trace to ./debug.txt
        try:
            classical = wu_decode(N, K, received, 0)  # 0: classical decoding asked for
            found = wu_decode(N, K, received, -1)
            trace = open("debug.txt").read()
        finally:
            os.chdir(here)
    print(f"wu_decode list {found}  (the message is {'' if msg in found else 'NOT '}in it)")
    print(f"  (with t_target = 0 the classical attempt fails too and the list path runs: {classical})")
    print(f"trace of the second call, written to debug.txt in {tmp} (now removed):")
    second = trace.split("wu_decode_cpp called")[-1]
    print("  wu_decode_cpp called" + second.rstrip("\n").replace("\n", "\n  "))
    assert msg in found

    n, k, words = 31, 11, 20
    print(f"\nRS({n}, {k}), classical radius {(n - k) // 2}: {words} random words per error count")
    print("  errors  message in list  mean list size")
    for t, frac, size in success_table(n, k, words):
        print(f"  {t:6d}  {frac:15.2f}  {size:14.2f}")


if __name__ == "__main__":
    main()
