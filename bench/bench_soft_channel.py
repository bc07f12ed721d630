"""The soft channel's speed, side by side in one run: frames per second of `rsl simulate` on
RS(255, 239), BPSK over AWGN at Eb/N0 7.0 dB (300,000 frames), with --decoders classical (hard
error patterns, no samples) and classical,chase:1 (samples), on one thread and two, the
samples drawn by the native channel (the default) and by numpy (the reference, the path before
the native one); then the same on the other points a soft run meets: AWGN at 5.5 dB, where the
classical decoder fails on most frames and every frame's LLRs are drawn, and JT65's (63, 12)
code on noncoherent 64-FSK. Each row also splits the time: the decoders' own seconds, and the
rest (channel, encoding, tallies).

The machine may be shared: beside the measured ratio of two threads to one, each native soft
row on one thread gives the share of its time spent in rsl._native's calls (which run on every
thread with the interpreter lock released) and the ratio that share allows two threads by
Amdahl's law.

Every decoder's FER through the native channel is set against the numpy channel's on the same
point: the difference in standard errors of the two proportions (|z| < 3 expected).

    python bench/bench_soft_channel.py              # about 5 minutes on 2 cores
    python bench/bench_soft_channel.py --quick      # a tenth of the frames
"""

import argparse
import functools
import math
import os
import platform
import tempfile
import time

from rsl import _native
from rsl.sim import Run, local_chunks, run_point

NATIVE_SECONDS = [0.0]


def timed(call):
    @functools.wraps(call)
    def wrapper(*args, **kwargs):
        start = time.perf_counter()
        try:
            return call(*args, **kwargs)
        finally:
            NATIVE_SECONDS[0] += time.perf_counter() - start
    return wrapper


for _name in ("channel_frames", "channel_values", "encode", "decode_classical", "chase_decode",
              "tally"):
    setattr(_native, _name, timed(getattr(_native, _name)))

POINTS = [  # (label, n, k, channel, code, Eb/N0, frames)
    ("awgn 7.0", 255, 239, "awgn", "", 7.0, 300_000),
    ("awgn 5.5", 255, 239, "awgn", "", 5.5, 20_000),
    ("fsk jt65", 63, 12, "fsk", "jt65", 6.5, 20_000),
]


def isa():
    flags = set()
    try:
        with open("/proc/cpuinfo") as f:
            flags = set(next(line for line in f if line.startswith("flags")).split())
    except (OSError, StopIteration):
        pass
    have = [name for name in ("avx512f", "gfni", "avx2") if name in flags]
    return f"{platform.machine()}, {'+'.join(have) or 'no AVX2'}"


def measure(n, k, channel, code, ebn0, frames, decoders, impl, threads):
    run = Run(n, k, channel, seed=1, max_errors=10**9, max_frames=frames, decoders=decoders,
              code=code, channel_impl=impl)
    NATIVE_SECONDS[0] = 0.0
    point = run_point(run, ebn0, local_chunks(threads))
    errors = dict(zip(decoders.split(","), [point.classical_errors] +
                      [e for e, *_ in point.soft]))
    return point.frames / point.seconds, point, errors


def z_score(a, b, frames_a, frames_b):
    p = (a + b) / (frames_a + frames_b)
    if p in (0, 1):
        return 0.0
    return (a / frames_a - b / frames_b) / math.sqrt(p * (1 - p) * (1 / frames_a + 1 / frames_b))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="a tenth of the frames")
    args = parser.parse_args()
    os.chdir(tempfile.mkdtemp())
    print(f"instruction set: {isa()}; {os.cpu_count()} cores")
    print(f"{'point':10} {'decoders':18} {'channel':7} {'thr':>3} {'frames/s':>10} "
          f"{'decoders s':>10} {'rest s':>8}")
    for label, n, k, channel, code, ebn0, frames in POINTS:
        frames //= 10 if args.quick else 1
        rates, fers = {}, {}
        configs = [("classical,chase:1", impl, t) for impl in ("native", "numpy")
                   for t in (1, 2)]
        if channel == "awgn":
            configs = [("classical", "native", t) for t in (1, 2)] + configs
        for decoders, impl, threads in configs:
            # numpy's soft path is slow: a tenth of the budget tells its rate as well.
            budget = frames // 10 if impl == "numpy" and threads == 1 else frames
            rate, point, errors = measure(n, k, channel, code, ebn0, budget, decoders, impl,
                                          threads)
            rates[decoders, impl, threads] = rate
            if decoders != "classical" and threads == 2:
                fers[impl] = (errors, point.frames)
            spent = sum(point.decoder_seconds)
            shown = impl if "chase" in decoders else "hard"
            share = NATIVE_SECONDS[0] / point.seconds
            amdahl = (f"  native {share:4.0%}: two threads up to {1 / (1 - share / 2):.2f}"
                      if threads == 1 and shown == "native" else "")
            print(f"{label:10} {decoders:18} {shown:7} {threads:3d} {rate:10.0f} "
                  f"{spent:10.2f} {point.seconds - spent:8.2f}{amdahl}", flush=True)
        soft = rates["classical,chase:1", "native", 1]
        if channel == "awgn":
            print(f"  soft/classical on one thread: "
                  f"{soft / rates['classical', 'native', 1]:.2f}")
        native = [rates["classical,chase:1", "native", t] for t in (1, 2)]
        numpy = [rates["classical,chase:1", "numpy", t] for t in (1, 2)]
        print(f"  two threads/one, native soft: {native[1] / native[0]:.2f}; numpy soft: "
              f"{numpy[1] / numpy[0]:.2f}")
        print(f"  native/numpy soft, two threads: {native[1] / numpy[1]:.1f}")
        (mine, frames_a), (theirs, frames_b) = fers["native"], fers["numpy"]
        for who in mine:
            z = z_score(mine[who], theirs[who], frames_a, frames_b)
            print(f"  {who} FER native {mine[who] / frames_a:.2e} ({mine[who]} FE) numpy "
                  f"{theirs[who] / frames_b:.2e} ({theirs[who]} FE): z = {z:+.2f}")


if __name__ == "__main__":
    main()
