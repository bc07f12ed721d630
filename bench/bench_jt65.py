"""JT65's (63, 12) code over GF(64) on noncoherent 64-FSK at its threshold, measured in one run
(not part of the tests):

    python bench/bench_jt65.py [--frames 300] [--snr2500 -24] [--threads 2]

The code is ReedSolomon.preset("jt65") (x^6 + x + 1, first root α^3), decoded through its
convention. Each symbol is one of 64 tones; the receiver keeps the 64 tone energies, and the
symbol likelihoods are I0(2·√E_j·√(Es/N0)) (rsl.soft.channels' fsk channel, here with messages
of the code's 6-bit symbols). SNR in 2500 Hz converts to Eb/N0 with JT65's 4096/11025 s
symbols: -24 dB is Eb/N0 = 5.1 dB.

For each decoder, on the same frames: the fraction decoded (the sent message delivered) with
its 95 % Clopper–Pearson interval, and the time per frame on the threads given. Franke and Taylor
report, at -24 dB, 0.6 % for Berlekamp–Massey, 89.8 % for Koetter–Vardy and 93.7 % for
10^5 stochastic-erasure trials.
"""

import argparse
import time

import numpy as np

from rsl import ReedSolomon
from rsl.kernels import isa
from rsl.sim import Run, fer_interval
from rsl.soft.channels import JT65_SYMBOL_TIME, snr2500_offset, soft_frames

DECODERS = {"classical": None,
            "kv m=8": {"method": "kv", "multiplicity": 8},
            "erasures 10^4": {"method": "erasures", "trials": 10**4},
            "erasures 10^5": {"method": "erasures", "trials": 10**5}}


def frames(code, count, snr2500, rng):
    """count random messages, their codewords and the tone likelihoods (count, 63, 64): the
    simulator's own fsk channel at this SNR in 2500 Hz."""
    run = Run(code.n, code.k, "fsk", code="jt65", decoders="classical,kv:8")
    ebn0 = snr2500 + snr2500_offset(code.n, code.k, 6, JT65_SYMBOL_TIME)
    messages, _, probs, _ = soft_frames(code, run, ebn0, count, rng)
    return messages, code.encode(messages), probs


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--snr2500", type=float, default=-24.0)
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    code = ReedSolomon.preset("jt65")
    rng = np.random.default_rng(args.seed)
    messages, sent, probs = frames(code, args.frames, args.snr2500, rng)
    wrong = (probs.argmax(-1) != sent).sum(1)
    print(f"{code}\nSNR2500 {args.snr2500} dB, {args.frames} frames, hard decisions wrong: "
          f"{wrong.mean():.1f} of 63 on average (classical radius {code.classical_radius})")
    print(f"{'decoder':>16} {'decoded':>9} {'95 % interval':>17} {'ms/frame':>10}")
    for name, kw in DECODERS.items():
        start = time.perf_counter()
        if kw is None:
            got, ok = code.decode_classical(probs.argmax(-1).astype(np.uint8),
                                            threads=args.threads)
        else:
            got, ok = code.decode_soft(probs=probs, threads=args.threads, **kw)
        seconds = time.perf_counter() - start
        hits = int((ok & (got == messages).all(1)).sum())
        _, low, high = fer_interval(hits, args.frames)
        print(f"{name:>16} {hits / args.frames:9.1%} {f'{low:.1%} .. {high:.1%}':>17} "
              f"{1000 * seconds / args.frames:10.2f}", flush=True)


if __name__ == "__main__":
    print(f"kernels: {isa()} (RSL_ISA forces another)", flush=True)
    main()
