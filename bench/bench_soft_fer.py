"""What soft-decision decoding gains on (255, 239) with BPSK over AWGN, from one sweep of
`rsl simulate`: each decoder's FER against Eb/N0, the Eb/N0 where it crosses FER 1e-3 and 1e-4
(log FER interpolated linearly between the points around the crossing) and the gain over the
classical decoder there, the classical FER beside its binomial tail, and each decoder's time
per frame.

It also times, in the same run, the classical decoder's frames drawn as channel samples (what
a run with soft decoders draws) against the exact hard-pattern frames a run of hard decoders
draws: the ratio is why hard-only runs keep the pattern path.

    python bench/bench_soft_fer.py                       # the sweep itself (about 10 minutes)
    python bench/bench_soft_fer.py --csv points.csv      # a sweep's --out file, read back
"""

import argparse
import csv
import math
import tempfile
import time
from pathlib import Path

from rsl import ReedSolomon
from rsl.cli import main
from rsl.kernels import isa
from rsl.sim import Run
from rsl.sim.run import block_rng
from rsl.sim.sources import chunk_frames
from rsl.soft.channels import soft_frames

N, K = 255, 239
DECODERS = "classical,gmd,chase:4,chase:8,kv:4,erasures:1000"
SWEEP = ["simulate", "-n", str(N), "-k", str(K), "--channel", "awgn", "--ebn0", "6.0:7.2:0.2",
         "--decoders", DECODERS, "--max-errors", "50", "--max-frames", "1000000",
         "--threads", "1", "--no-progress"]
# The binomial tail P(more than 8 symbol errors) as published for this code and channel.
REFERENCE = {7.0: 4.76e-4, 7.2: 7.77e-5}


def crossing(points, column, level):
    """The Eb/N0 where log FER crosses `level`, or None when the points do not straddle it."""
    pts = [(float(r["value"]), float(r[column])) for r in points if float(r[column]) > 0]
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        if y0 >= level >= y1 and y0 > y1:
            return x0 + (x1 - x0) * (math.log(y0 / level) / math.log(y0 / y1))
    return None


def report(points):
    prefixes = [d.replace(":", "") for d in DECODERS.split(",")]
    print(f"RS({N}, {K}), BPSK over AWGN, decoders {DECODERS}")
    print("Eb/N0  " + "  ".join(f"{p:>22}" for p in prefixes) + "   tail P(>8)")
    for r in points:
        cells = [f"{float(r[f'{p}_fer']):9.2e} ({int(r[f'{p}_errors']):5d} FE)" for p in prefixes]
        print(f"{float(r['value']):5.1f}  " + "  ".join(f"{c:>22}" for c in cells)
              + f"   {float(r['tail_classical']):9.2e}")
    for level in (1e-3, 1e-4):
        at = {p: crossing(points, f"{p}_fer", level) for p in prefixes}
        text = []
        for p in prefixes:
            if at[p] is None:
                text.append(f"{p}: not reached")
            elif p == "classical" or at["classical"] is None:
                text.append(f"{p}: {at[p]:.2f} dB")
            else:
                text.append(f"{p}: {at[p]:.2f} dB (gain {at['classical'] - at[p]:.2f} dB)")
        print(f"FER {level:g} at  " + ", ".join(text))
    for r in points:
        value = float(r["value"])
        if value in REFERENCE:
            lo, hi = float(r["classical_fer_low"]), float(r["classical_fer_high"])
            print(f"classical at {value} dB: {float(r['classical_fer']):.3e} [{lo:.2e}, {hi:.2e}]"
                  f", binomial tail {float(r['tail_classical']):.3e}, published "
                  f"{REFERENCE[value]:.3e}")
    last = points[len(points) // 2]
    speeds = ", ".join(f"{p} {float(last[f'{p}_ms_per_frame']) * 1e3:.1f} us"
                       for p in prefixes)
    print(f"time per frame at {float(last['value'])} dB: {speeds}")


def draw_ratio(frames=16384, repeats=3):
    """Seconds per frame of the classical decoder's chunks drawn as patterns and as samples."""
    run, value = Run(N, K, "awgn", decoders="classical"), 6.5
    code = ReedSolomon(N, K)

    def best(draw):
        times = []
        for _ in range(repeats):
            start = time.perf_counter()
            msgs, received, *_ = draw()
            code.decode_classical(received, threads=1)
            times.append(time.perf_counter() - start)
        return min(times) / frames

    patterns = best(lambda: chunk_frames(run, value, 0, frames))
    samples = best(lambda: soft_frames(code, run, value, frames, block_rng(run, value, 0, 0)))
    print(f"classical decoder's frames at {value} dB: patterns {patterns * 1e6:.1f} us/frame, "
          f"samples {samples * 1e6:.1f} us/frame: samples take {samples / patterns:.1f}x")


def run():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--csv", type=Path, help="read this --out file instead of sweeping")
    parser.add_argument("--plot", type=Path, help="with the sweep: draw it to this PNG")
    args = parser.parse_args()
    if args.csv is None:
        with tempfile.TemporaryDirectory() as tmp:
            out = Path(tmp) / "points.csv"
            plot = ["--plot", str(args.plot.resolve())] if args.plot else []
            assert main([*SWEEP, "--out", str(out), *plot]) == 0
            points = list(csv.DictReader(out.read_text().splitlines()))
    else:
        points = list(csv.DictReader(args.csv.read_text().splitlines()))
    report(points)
    draw_ratio()


if __name__ == "__main__":
    print(f"kernels: {isa()} (RSL_ISA forces another)", flush=True)
    run()
