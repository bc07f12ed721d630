"""The headline figures once per instruction set this machine has, in one run (not part of the
tests):

    python bench/bench_isa.py [--rounds 3] [--isa scalar avx2 ...]

Each instruction set runs in child processes of its own with RSL_ISA forcing it (the variant
is chosen when the modules load), on the same words, one thread, processor time; the rounds
take every instruction set in turn, a figure is the least of its rounds, and the ratios are
against the scalar kernels measured in the same run. The figures: a whole list decode of (71, 30) words with 25 errors (rsl_engine.wu_decode),
the complete list at (255, 127)'s list radius 74 and (255, 191)'s 34 (decode(words,
radius=r)), and on (255, 239) Chase with η = 8 and Koetter–Vardy with multiplicity 4
(decode_soft) on frames the classical decoder cannot decode. An instruction set this CPU lacks
is refused by the import and listed as such.
"""

import argparse
import json
import os
import random
import subprocess
import sys
import tempfile
import time

import numpy as np

ISAS = ("reference", "scalar", "avx2", "avx512bw", "gfni")
# What each child times, in this order.
FIGURES = ("wu_decode (71, 30)/25", "complete (255, 127)/74", "complete (255, 191)/34",
           "chase η=8 (255, 239)", "kv m=4 (255, 239)")


def cpu_per_word(fn, count: int, rounds: int) -> float:
    best = float("inf")
    for _ in range(rounds):
        t = time.process_time()
        fn()
        best = min(best, (time.process_time() - t) / count)
    return best


def noisy_codewords(code, count: int, errors: int, seed: int) -> np.ndarray:
    rng = np.random.default_rng(seed)
    words = code.encode(rng.integers(0, 256, (count, code.k), dtype=np.uint8))
    for w in words:
        pos = rng.choice(code.n, errors, replace=False)
        w[pos] ^= rng.integers(1, 256, errors, dtype=np.uint8)
    return words


def hard_failures(code, count: int, ebn0_db: float, seed: int) -> np.ndarray:
    """LLRs of BPSK frames over AWGN that decode_classical cannot decode, up to count."""
    rng = np.random.default_rng(seed)
    sigma2 = 1 / (2 * code.k / code.n * 10 ** (ebn0_db / 10))
    kept = []
    while sum(len(k) for k in kept) < count:
        messages = rng.integers(0, 256, (2000, code.k), dtype=np.uint8)
        bits = np.unpackbits(code.encode(messages)[..., None], axis=-1, bitorder="little")
        llr = 2 * (1 - 2.0 * bits + rng.normal(0, np.sqrt(sigma2), bits.shape)) / sigma2
        hard = np.packbits(llr < 0, axis=-1, bitorder="little")[..., 0]
        _, decoded = code.decode_classical(hard)
        kept.append(llr[~decoded])
    return np.concatenate(kept)[:count]


def child(rounds: int) -> None:
    """Times every figure with the instruction set the environment forced; prints JSON."""
    import rsl
    from rsl import ReedSolomon, noisy_word
    from rsl_engine import wu_decode

    os.chdir(tempfile.mkdtemp())  # wu_decode appends to ./debug.txt
    out = {"isa": rsl.isa()}
    rng = random.Random(71030)
    words = [noisy_word(71, 30, 25, rng)[1] for _ in range(8)]

    def wu():
        for w in words:
            wu_decode(71, 30, w, 25)

    times = [cpu_per_word(wu, len(words), rounds)]
    for n, k, r, count in [(255, 127, 74, 6), (255, 191, 34, 12)]:
        code = ReedSolomon(n, k)
        cw = noisy_codewords(code, count, r, n * 1000 + r)
        times.append(cpu_per_word(lambda: code.decode(cw, radius=r, threads=1), count, rounds))
    code = ReedSolomon(255, 239)
    llr = hard_failures(code, 200, 6.5, 239)
    for kw in ({"method": "chase", "eta": 8}, {"method": "kv", "multiplicity": 4}):
        times.append(cpu_per_word(lambda: code.decode_soft(llr, threads=1, **kw), len(llr),
                                  rounds))
    out["seconds"] = times
    print(json.dumps(out))


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--rounds", type=int, default=5, help="rounds, least kept (5)")
    ap.add_argument("--isa", nargs="+", default=[i for i in ISAS if i != "reference"],
                    choices=ISAS, help="instruction sets to time (all but the reference)")
    ap.add_argument("--child", action="store_true", help=argparse.SUPPRESS)
    args = ap.parse_args()
    if args.child:
        return child(args.rounds)
    # Round by round, each instruction set in turn: a change of load on a shared machine falls
    # on all of them alike.
    results: dict[str, list[float]] = {}
    isas = list(args.isa)
    for _ in range(args.rounds):
        for isa in list(isas):
            p = subprocess.run([sys.executable, __file__, "--child", "--rounds", "1"],
                               env={**os.environ, "RSL_ISA": isa}, capture_output=True, text=True)
            if p.returncode != 0:
                print(f"{isa}: not run ({p.stderr.strip().splitlines()[-1]})")
                isas.remove(isa)
                continue
            got = json.loads(p.stdout)["seconds"]
            results[isa] = [min(a, b) for a, b in zip(results.get(isa, got), got)]
    print("per word, ms of processor time on one thread (× = speed-up over scalar, same run)")
    print(f"{'':26}" + "".join(f"{isa:>18}" for isa in results))
    for i, name in enumerate(FIGURES):
        cells = ""
        for isa, s in results.items():
            cell = f"{s[i] * 1e3:.3g}"
            if "scalar" in results and isa != "scalar":
                cell += f" {results['scalar'][i] / s[i]:4.2f}×"
            cells += f"{cell:>18}"
        print(f"{name:26}{cells}")


if __name__ == "__main__":
    main()
