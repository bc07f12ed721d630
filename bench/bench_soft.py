"""Soft-decision decoding against the classical decoder, measured in one run (not part of the
tests):

    python bench/bench_soft.py [--frames 5000] [--ebn0 6.0 6.5 7.0 7.5]

BPSK over AWGN (the bits of each symbol, bit b the 2^b bit, sent as 0 → +1, 1 → −1; noise
variance σ² = 1/(2·R·Eb/N0); LLR = 2y/σ²) for (255, 239) and (255, 223): the frame error rate
of decode_classical on the hard decisions beside decode_soft with gmd and chase (η = 2, 4) on
the same frames, and with stochastic erasures (1000 trials) and Koetter–Vardy (total multiplicity
2n and 4n). A frame is in error when the delivered message is not the one sent (not
decoded included). Then the time decode_soft spends per word that the classical decoder
cannot decode, on one thread, as a number of classical decodes of the same words, and chase
three ways: all of it natively in one call (as decode_soft does), the test words decoded
natively with the reliabilities and the choice in numpy (the decoder before that), and
numpy-built test words decoded one by one (the plain path both are checked against), with the
ratios of their times. --costs-only skips the error rates and times words of the first Eb/N0.
"""

import argparse
import time

import numpy as np

import rsl.soft
from rsl import ReedSolomon
from rsl.kernels import isa

DECODERS = {"gmd": {"method": "gmd"}, "chase η=2": {"method": "chase", "eta": 2},
            "chase η=4": {"method": "chase", "eta": 4},
            "erasures 1000": {"method": "erasures", "trials": 1000},
            "kv m=2": {"method": "kv", "multiplicity": 2},
            "kv m=4": {"method": "kv", "multiplicity": 4}}
CHASE_ETAS = (2, 4, 8)  # timed each way
# rsl.soft._NATIVE_CHASE's values: one native call, native test words, numpy's plain path
CHASE_PATHS = {"native": True, "trials": "trials", "numpy": False}


def frames(code, count, ebn0_db, rng):
    """count random messages and the LLRs of their codewords after the channel."""
    messages = rng.integers(0, 256, (count, code.k), dtype=np.uint8)
    bits = np.unpackbits(code.encode(messages)[..., None], axis=-1, bitorder="little")
    sigma2 = 1 / (2 * code.k / code.n * 10 ** (ebn0_db / 10))
    y = 1 - 2.0 * bits + rng.normal(0, np.sqrt(sigma2), bits.shape)
    return messages, 2 * y / sigma2


def hard(llr):
    return np.packbits(llr < 0, axis=-1, bitorder="little")[..., 0]


def fer_table(code, args, rng):
    """Print a line per Eb/N0; return the LLRs of the point where the classical decoder missed
    the most frames."""
    print(f"({code.n}, {code.k}), {args.frames} frames per point: frame error rate (errors)")
    print("  Eb/N0  " + "".join(f"{name:>18}" for name in ["classical", *DECODERS]))
    # The slow decoders see the first frames only, enough for their rates at these points.
    frames_of = {name: args.frames if kw["method"] in ("gmd", "chase") else args.slow_frames
                 for name, kw in DECODERS.items()}
    worst, most = None, -1
    for ebn0 in args.ebn0:
        messages, llr = frames(code, args.frames, ebn0, rng)
        got = {"classical": code.decode_classical(hard(llr))}
        got |= {name: code.decode_soft(llr[:frames_of[name]], **kw)
                for name, kw in DECODERS.items()}
        cells = []
        for found, _ in got.values():
            errors = int(np.count_nonzero((found != messages[:len(found)]).any(axis=1)))
            cells.append(f"{errors / len(found):11.2e} ({errors:4d})")
        print(f"  {ebn0:5.2f}  " + "".join(f"{c:>18}" for c in cells))
        if (~got["classical"][1]).sum() > most:
            worst, most = llr, (~got["classical"][1]).sum()
    return worst, most


def cost_table(code, llr, max_missed, repeats):
    """The time of each soft decoder per word the classical decoder cannot decode, against one
    classical decode of a received word of the same channel (most of them decoded) and of a
    word it cannot decode (that failure is found early); all on one thread, each the best of
    rounds that take turns, so that a busy spell of the machine weighs on all alike, each call
    timed after an untimed one."""
    words = hard(llr)
    missed = llr[~code.decode_classical(words)[1]][:max_missed]
    words_missed = hard(missed)
    calls = {"classical": (lambda: code.decode_classical(words, threads=1), len(words)),
             "failing": (lambda: code.decode_classical(words_missed, threads=1), len(missed))}
    calls |= {name: (lambda kw=kw: code.decode_soft(missed, threads=1, **kw), len(missed))
              for name, kw in DECODERS.items()}
    for eta in CHASE_ETAS:
        for path in CHASE_PATHS.values():
            calls[("chase", eta, path)] = (
                lambda eta=eta, path=path: chase_by(code, missed, eta, path), len(missed))
    best = dict.fromkeys(calls, float("inf"))
    for _ in range(repeats):
        for name, (call, count) in calls.items():
            call()  # the caches warm: the one before may have filled them with its tables
            start = time.perf_counter()
            call()
            best[name] = min(best[name], (time.perf_counter() - start) / count)
    one, fail = best["classical"], best["failing"]
    print(f"  time per word the classical decoder misses ({len(missed)} of {len(words)} words); "
          f"a classical decode takes {one * 1e6:.2f} us ({fail * 1e6:.2f} us when it fails)")
    for name in DECODERS:
        print(f"    {name:10} {best[name] * 1e6:7.1f} us = {best[name] / one:5.1f} classical "
              f"decodes ({best[name] / fail:5.1f} failing ones)")
    print("  chase per word missed, in classical decodes (failing ones), and the one native "
          "call's speed-up")
    for eta in CHASE_ETAS:
        took = {name: best[("chase", eta, path)] for name, path in CHASE_PATHS.items()}
        cells = "".join(f"  {name} {t / one:5.1f} ({t / fail:5.1f})" for name, t in took.items())
        print(f"    η={eta}:{cells}   {took['trials'] / took['native']:4.2f}x over trials, "
              f"{took['numpy'] / took['native']:4.2f}x over numpy")


def chase_by(code, llr, eta, path):
    rsl.soft._NATIVE_CHASE = path
    try:
        code.decode_soft(llr, threads=1, method="chase", eta=eta)
    finally:
        rsl.soft._NATIVE_CHASE = True


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--frames", type=int, default=5000, help="frames per Eb/N0 (5000)")
    ap.add_argument("--ebn0", type=float, nargs="+", default=[6.0, 6.5, 7.0, 7.5],
                    help="Eb/N0 points in dB (6.0 6.5 7.0 7.5)")
    ap.add_argument("--slow-frames", type=int, default=500,
                    help="frames per Eb/N0 for erasures and kv (500)")
    ap.add_argument("--timed", type=int, default=100,
                    help="failing words timed per decoder (100)")
    ap.add_argument("--repeats", type=int, default=7,
                    help="rounds of timing, the best of each kept (7)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--costs-only", action="store_true",
                    help="skip the error rates: time the words of the first Eb/N0")
    args = ap.parse_args()
    rng = np.random.default_rng(args.seed)
    for n, k in [(255, 239), (255, 223)]:
        code = ReedSolomon(n, k)
        if args.costs_only:
            llr = frames(code, args.frames, args.ebn0[0], rng)[1]
            missed = (~code.decode_classical(hard(llr))[1]).sum()
            print(f"({n}, {k}), {args.frames} frames at Eb/N0 {args.ebn0[0]} dB")
        else:
            llr, missed = fer_table(code, args, rng)
        if missed < args.timed:  # too few to time: take frames where the channel is worse
            llr = frames(code, args.frames, min(args.ebn0) - 1, rng)[1]
        cost_table(code, llr, args.timed, args.repeats)


if __name__ == "__main__":
    print(f"kernels: {isa()} (RSL_ISA forces another)", flush=True)
    main()
