"""The main job: list decoding a real Reed–Solomon word beyond the classical radius.

A message is encoded in the (15, 5) code, which corrects ⌊(n − k)/2⌋ = 5 errors classically,
hit by 6 errors, and decoded with wu_decode; then `python -m rsl simulate` measures the list
decoder's success rate per number of errors on random words of its default code, and, with no
arguments given, the frame error rate of both decoders on a q-ary symmetric channel.
"""

import random
import subprocess
import sys

from rsl import add_errors, classical_radius, encode, list_radius, trace_dir
from rsl_engine import wu_decode

N, K = 15, 5
# Frame error rate against the symbol error probability, list and classical decoder side by side.
CURVE = ["-n", "31", "-k", "11", "--channel", "qsc", "--p", "0.25:0.40:0.05", "--no-progress"]


def main() -> None:
    rng = random.Random(2026)
    errors = classical_radius(N, K) + 1
    msg = [rng.randrange(256) for _ in range(K)]
    received = add_errors(encode(N, K, msg), errors, rng)
    print(f"RS({N}, {K}): classical radius {classical_radius(N, K)}, "
          f"list decoding radius {list_radius(N, K)}")
    print(f"message        {msg}")
    print(f"received       {received}  ({errors} errors)")

    with trace_dir() as tmp:  # wu_decode appends its trace to ./debug.txt
        classical = wu_decode(N, K, received, 0)  # 0: classical decoding asked for
        found = wu_decode(N, K, received, -1)
        trace = (tmp / "debug.txt").read_text()
    print(f"wu_decode list {found}  (the message is {'' if msg in found else 'NOT '}in it)")
    print(f"  (with t_target = 0 the classical attempt fails too and the list path runs: {classical})")
    print(f"trace of the second call, written to debug.txt in {tmp} (now removed):")
    second = trace.split("wu_decode_cpp called")[-1]
    print("  wu_decode_cpp called" + second.rstrip("\n").replace("\n", "\n  "))
    assert msg in found

    for args in [sys.argv[1:]] + ([] if sys.argv[1:] else [CURVE]):
        print(f"\n$ python -m rsl simulate {' '.join(args)}".rstrip(), flush=True)
        status = subprocess.run([sys.executable, "-m", "rsl", "simulate", *args]).returncode
        if status:
            raise SystemExit(status)


if __name__ == "__main__":
    main()
