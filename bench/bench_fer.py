"""Throughput of an error-rate simulation: (255, 223) on the q-ary symmetric channel near its
classical radius (p = 0.06: 15.3 symbol errors a frame on average, radius 16).

Prints, from one run: the Python work per frame (random messages, channel; the native encode
apart), the time per frame of both decoders and their tally on one thread — fused, as the
simulator runs them, and as separate batch calls tallied in Python (tests/fer_reference.py),
for comparison — the ratio of Python work to decoding (target at most 0.25), and whole chunks
per second on one thread and on two (target at least 1.7x). Run it as
`python bench/bench_fer.py [--frames F] [--repeats R]` (scripts/dev.sh bench does); not part
of the tests.
"""

import argparse
import dataclasses
import statistics
import sys
import time
from pathlib import Path
from unittest import mock

import numpy as np

import rsl
from rsl.channels import corrupt, frames, random_messages
from rsl.kernels import isa
from rsl.sim import Run, chunk_counts, chunk_rng, chunk_sizes, local_chunks
from rsl.sim import sources
from rsl.sim.sources import decode_and_count

# The Python tally is test data, kept beside the tests that check the native one against it.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))
from fer_reference import count  # noqa: E402

N, K, P, FRAMES, REPEATS = 255, 223, 0.06, 4096, 5


def best(fn, repeats, clock=time.perf_counter):
    """The least time of `repeats` calls (seconds, on `clock`) and the last result."""
    times, out = [], None
    for _ in range(repeats):
        start = clock()
        out = fn()
        times.append(clock() - start)
    return min(times), out


def measure(frames_a_chunk=FRAMES, repeats=REPEATS):
    run = Run(N, K, "qsc", chunk=frames_a_chunk)
    code = rsl.ReedSolomon(N, K)
    chunk_counts(run, P, 0, 256, 1)  # warm up: code tables, imports
    sent = frames(code, run, P, frames_a_chunk, chunk_rng(run, P, 0))
    msgs, received, _ = sent
    codewords = code.encode(msgs)

    def python_frames():
        rng = chunk_rng(run, P, 0)
        random_messages(rng, frames_a_chunk, K)
        corrupt(run, P, np.array(codewords), rng)

    # One thread each: CPU time of this thread, which a busy machine disturbs least.
    cpu = time.thread_time
    t_frames, _ = best(python_frames, repeats, cpu)
    t_encode, _ = best(lambda: code.encode(msgs), repeats, cpu)
    t_lists, lists = best(lambda: code.decode_flat(received, threads=1), repeats, cpu)
    t_classical, classical = best(lambda: code.decode_classical(received, threads=1), repeats, cpu)
    t_count, _ = best(lambda: count(code, msgs, received, lists, classical), repeats, cpu)
    t_fused, _ = best(lambda: decode_and_count(run, sent, 1), repeats, cpu)
    separate = t_lists + t_classical + t_count

    # The simulation as it runs: chunks in order from local_chunks (with two threads, the next
    # chunk's frames are drawn while one decodes); beside it the same with each chunk decoded
    # by separate batch calls and tallied in Python under the interpreter lock.
    def separate_calls(run, sent, threads):
        msgs, received, erased = sent
        lists = code.decode_flat(received, run.t_target, threads=threads)
        classical = code.decode_classical(received, erasures=erased, threads=threads)
        return count(code, msgs, received, lists, classical)

    # A point of eight full chunks, in the chunk sizes a run gives it (doubling up to the
    # largest): the first chunk's frames are drawn before any decoding can start.
    sizes = list(chunk_sizes(dataclasses.replace(run, max_frames=8 * frames_a_chunk)))
    point = sum(sizes)
    whole, whole_separate = {}, {}
    for threads in (1, 2):
        whole[threads], _ = best(lambda: list(local_chunks(threads)(run, P, sizes)), repeats)
        with mock.patch.object(sources, "decode_and_count", separate_calls):
            whole_separate[threads], _ = best(
                lambda: list(local_chunks(threads)(run, P, sizes)), repeats)
    errors = np.count_nonzero(received ^ codewords, axis=1)
    us = 1e6 / frames_a_chunk
    return [
        f"RS({N}, {K}), qsc p = {P}: {statistics.fmean(errors):.1f} symbol errors a frame, "
        f"{frames_a_chunk} frames a chunk, best of {repeats}",
        f"  Python per frame (RNG, channel)              {t_frames * us:8.2f} us CPU",
        f"  native encode per frame                      {t_encode * us:8.2f} us CPU",
        f"  decode + tally per frame, one thread         {t_fused * us:8.2f} us CPU",
        f"    as separate calls + Python tally           {separate * us:8.2f} us CPU"
        f"   (list {t_lists * us:.2f}, classical {t_classical * us:.2f}, count {t_count * us:.2f})",
        f"  Python / decode                              {t_frames / t_fused:8.3f}"
        "       (target <= 0.25)",
        f"  frames per second, one thread                {point / whole[1]:8.0f}"
        f"   (a point of {point} frames in {len(sizes)} chunks)",
        f"  frames per second, two threads               {point / whole[2]:8.0f}",
        f"  two threads / one thread                     {whole[1] / whole[2]:8.2f}x"
        "      (target >= 1.7; wall clock)",
        f"    with separate calls + Python tally         {whole_separate[1] / whole_separate[2]:8.2f}x"
        f"      ({point / whole_separate[1]:.0f} and "
        f"{point / whole_separate[2]:.0f} frames per second)",
    ]


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--frames", type=int, default=FRAMES, help="frames a chunk")
    ap.add_argument("--repeats", type=int, default=REPEATS, help="best of this many")
    args = ap.parse_args()
    if args.frames < 1 or args.repeats < 1:
        ap.error("--frames and --repeats must be positive")
    print("\n".join(measure(args.frames, args.repeats)))


if __name__ == "__main__":
    print(f"kernels: {isa()} (RSL_ISA forces another)", flush=True)
    main()
