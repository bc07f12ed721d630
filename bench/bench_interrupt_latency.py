"""How soon Ctrl-C stops a long native call, and what the checks inside a word cost a normal
decode, each measured in this build and in an earlier one in the same run (not part of the
tests):

    python bench/bench_interrupt_latency.py [BASE_DIR] [--threads 1 2] [--repeat 3]
                                            [--overhead-only] [--rounds 3]

BASE_DIR holds an earlier build of the packages (rsl, rsl_engine and rsl._native), e.g. one
made by `pip install --no-deps --target BASE_DIR .` in a checkout of the commit before the
checks; without it only this build is measured. Latency: a child process starts the call,
says so, and gets SIGINT a second later, as Ctrl-C would send it; the figure is the time from
the signal to the child's KeyboardInterrupt (the least of --repeat runs; a call that ends on
its own first shows as "ended"). Overhead: a normal batch, each build timed alternately in
fresh interpreters (processor time of the call, the least of several), ratio = base / this
(1.00: no cost; below 0.98 the checks cost more than 2 %).
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import time

# The long calls: each runs for many seconds when left alone.
CALLS = {
    "decode radius=75 (255, 127)": (
        "code = rsl.ReedSolomon(255, 127)\n"
        "W = rng.integers(0, 256, (8, 255), dtype=np.uint8)",
        "code.decode(W, radius=75, threads=THREADS)",
    ),
    "decode_soft kv m=8 (255, 223)": (
        "code = rsl.ReedSolomon(255, 223)\n"
        "llr = rng.normal(0, 1, (2000, 255, 8))",
        'code.decode_soft(llr, method="kv", multiplicity=8, threads=THREADS)',
    ),
    "decode_soft erasures 10^6 (255, 223)": (
        "code = rsl.ReedSolomon(255, 223)\n"
        "llr = rng.normal(0, 1, (8, 255, 8))",
        'code.decode_soft(llr, method="erasures", trials=10**6, threads=THREADS)',
    ),
}

CHILD = """
import sys
if sys.argv[1]:
    sys.path.insert(0, sys.argv[1])
import numpy as np, rsl
rng = np.random.default_rng(3)
THREADS = int(sys.argv[2])
{setup}
print("started", flush=True)
try:
    {call}
    print("ended", flush=True)
except KeyboardInterrupt:
    print("interrupted", flush=True)
"""

# Normal decodes, each a fraction of a second: the list decoder's default radius, a radius a
# little past it, and kv; on one thread.
NORMAL = {
    "decode (255, 223) default radius, 2000 words": (
        "code = rsl.ReedSolomon(255, 223)\n"
        "W = code.encode(rng.integers(0, 256, (2000, 223), dtype=np.uint8))\n"
        "for w in W: w[rng.permutation(255)[:17]] ^= 1",
        "code.decode(W, threads=1)",
    ),
    "decode (71, 30) radius 25, 40 words": (
        "code = rsl.ReedSolomon(71, 30)\n"
        "W = rng.integers(0, 256, (40, 71), dtype=np.uint8)",
        "code.decode(W, radius=25, threads=1)",
    ),
    "decode (255, 127) radius 68, 10 words": (
        "code = rsl.ReedSolomon(255, 127)\n"
        "W = code.encode(rng.integers(0, 256, (10, 127), dtype=np.uint8))\n"
        "for w in W: w[rng.permutation(255)[:68]] ^= 1",
        "code.decode(W, radius=68, threads=1)",
    ),
    "decode_soft kv m=4 (255, 223), 40 words": (
        "code = rsl.ReedSolomon(255, 223)\n"
        "llr = rng.normal(0.6, 1, (40, 255, 8))",
        'code.decode_soft(llr, method="kv", multiplicity=4, threads=1)',
    ),
}

TIMED = """
import json, sys, time
if sys.argv[1]:
    sys.path.insert(0, sys.argv[1])
import numpy as np, rsl
rng = np.random.default_rng(5)
{setup}
best = float("inf")
for _ in range(5):
    start = time.process_time()
    {call}
    best = min(best, time.process_time() - start)
print(json.dumps(best))
"""


def latency(path, setup, call, threads):
    """Seconds from SIGINT to the child's KeyboardInterrupt, or None when the call ended."""
    code = CHILD.format(setup=setup, call=call)
    with subprocess.Popen([sys.executable, "-c", code, path, str(threads)],
                          stdout=subprocess.PIPE, text=True) as proc:
        try:
            assert proc.stdout.readline() == "started\n"
            time.sleep(1.0)
            sent = time.perf_counter()
            proc.send_signal(signal.SIGINT)
            line = proc.stdout.readline()
            after = time.perf_counter() - sent
        finally:
            proc.kill()
    return after if line == "interrupted\n" else None


def seconds(path, setup, call):
    code = TIMED.format(setup=setup, call=call)
    out = subprocess.run([sys.executable, "-c", code, path], capture_output=True, text=True,
                         check=True)
    return json.loads(out.stdout)


def show(x):
    return "ended" if x is None else f"{x:.3f} s"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("base", nargs="?", default="", help="directory of an earlier build")
    ap.add_argument("--threads", type=int, nargs="+", default=[1, 2])
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--overhead-only", action="store_true", help="skip the latencies")
    ap.add_argument("--rounds", type=int, default=3, help="interpreters per build and call")
    args = ap.parse_args()
    builds = {"this build": ""} | ({"base": os.path.abspath(args.base)} if args.base else {})

    print("time from SIGINT to KeyboardInterrupt (least of", args.repeat, "runs)")
    print(f"{'call':<40} {'threads':>7} " + " ".join(f"{b:>12}" for b in builds))
    for name, (setup, call) in ({} if args.overhead_only else CALLS).items():
        for threads in args.threads:
            row = []
            for path in builds.values():
                got = [latency(path, setup, call, threads) for _ in range(args.repeat)]
                done = [g for g in got if g is not None]
                row.append(min(done) if len(done) == len(got) else None)
            print(f"{name:<40} {threads:>7} " + " ".join(f"{show(x):>12}" for x in row),
                  flush=True)

    if not args.base:
        return
    print(f"\nnormal decodes, processor time (least of 5 calls, {args.rounds} alternate "
          "interpreters)")
    print(f"{'call':<45} {'base':>9} {'this':>9} {'ratio':>6}")
    for name, (setup, call) in NORMAL.items():
        base, this = [], []
        for _ in range(args.rounds):  # alternately, so a change in the machine's load hits both
            base.append(seconds(builds["base"], setup, call))
            this.append(seconds("", setup, call))
        b, t = min(base), min(this)
        print(f"{name:<45} {b * 1e3:>7.1f}ms {t * 1e3:>7.1f}ms {b / t:>6.3f}", flush=True)


if __name__ == "__main__":
    main()
