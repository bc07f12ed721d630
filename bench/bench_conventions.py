"""What a convention's translation costs, ratios measured in one run (not part of the tests):

    python bench/bench_conventions.py [--peers build/bench/bench/bench_decode_peers]

The same (255, 223) code, 10 000 words with 16 errors, encoded and decoded classically on one
thread, in rsl_engine's own convention and in a translated one (message first, first root α^1:
reedsolo's fcr=1, the same field, so the difference is the first root and the copies on the way
in and out), and interleaved to depth 5 (CCSDS's block shape, in the same field). The CCSDS row
computes natively in another field (alpha^11's minimal polynomial), so its ratio holds that
field's cost as well as the translation's. Codes over GF(16) and GF(64) (first root α^1,
message first) against the default convention's code of the same (n, k), ⌊(n − k)/2⌋ errors.

Each convention is measured twice in the same run: as rsl does it (one symbol table each way,
the first root taken by the native encoder and decoder) and through the reference path (a
table per position with the first root folded in: rsl.convention._TRANSLATION =
"per-position"), the way it was done before the decoder took fcr.

The codes of a row take turns within each of its repeats and each keeps its least CPU time,
so that the load of a shared machine weighs on all of them alike.

With the peers' benchmark program (`cmake --build --preset bench --target bench_decode_peers`),
libfec's decode_rs_ccsds decodes CCSDS words natively per word (its ccsds/libfec rows) and
ReedSolomon.preset("ccsds").decode_classical the very same words on one thread, 16 errors and 2;
so does rsl's batch decoder natively (the ccsds/ours and ccsds/per_position rows). The peers'
figures are the least of five repetitions.
"""

import argparse
import json
import os
import subprocess
import tempfile
import time
from pathlib import Path

# OpenBLAS's idle threads spin in this process, and process_time counts them: one thread.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402

import rsl.convention  # noqa: E402
from rsl import ReedSolomon  # noqa: E402
from rsl.kernels import isa  # noqa: E402


def best_of(repeats, call):
    """The least CPU time of the process over repeats calls: on one thread, what the call costs
    however busy the machine (Google Benchmark's cpu_time likewise)."""
    best = float("inf")
    for _ in range(repeats):
        start = time.process_time()
        call()
        best = min(best, time.process_time() - start)
    return best


def workload(code, count, seed):
    """count messages and their codewords with ⌊(n − k)/2⌋ errors each."""
    rng = np.random.default_rng(seed)
    q = 1 << (code.prim.bit_length() - 1)
    e = (code.n - code.k) // 2
    messages = rng.integers(0, q, (count // code.interleave, code.interleave * code.k),
                            dtype=np.uint8)
    words = code.encode(messages)
    for w in words.reshape(-1, code.interleave, code.n):  # any e positions of each codeword
        for row in w:
            row[rng.permutation(code.n)[:e]] ^= rng.integers(1, q, e, dtype=np.uint8)
    return messages, words


def measure(codes, count, seed, repeats=7):
    """The least CPU time to encode count messages and to decode count words on one thread,
    for each (code, translation) of codes. The codes take turns within each repeat, so that a
    change in the load of a shared machine reaches all of them alike."""
    work = [workload(code, count, seed) for code, _ in codes]
    best = [[float("inf")] * 2 for _ in codes]
    saved = rsl.convention._TRANSLATION
    try:
        for _ in range(repeats):
            for (code, how), (messages, words), b in zip(codes, work, best):
                rsl.convention._TRANSLATION = how
                b[0] = min(b[0], best_of(1, lambda: code.encode(messages, threads=1)))
                b[1] = min(b[1], best_of(1, lambda: code.decode_classical(words, threads=1)))
    finally:
        rsl.convention._TRANSLATION = saved
    return best


def native_ccsds(peers, repetitions):
    """The least CPU time per word of each ccsds/<impl>/255_223/<errors> row over repetitions
    runs: {(impl, errors): seconds}. libfec's rows time one word, rsl's a batch of 256."""
    run = subprocess.run([peers, "--benchmark_filter=^ccsds/", "--benchmark_format=json",
                          "--benchmark_min_time=0.3s", f"--benchmark_repetitions={repetitions}"],
                         check=True, capture_output=True, text=True)
    best = {}
    for b in json.loads(run.stdout)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        _, impl, _, errors = b["name"].split("/")[:4]
        per_word = b["cpu_time"] * 1e-9 / (1 if impl == "libfec" else 256)  # the times are in ns
        key = (impl, int(errors))
        best[key] = min(best.get(key, float("inf")), per_word)
    return best


def against_libfec(peers, repetitions=5):
    """libfec's CPU time per CCSDS word against ReedSolomon.preset("ccsds"), on the words the
    peers' program dumps, and against rsl's batch decoder natively on the same words; the least
    of several runs each."""
    with tempfile.TemporaryDirectory() as tmp:
        dump = Path(tmp) / "ccsds.txt"
        subprocess.run([peers, f"--dump_ccsds={dump}"], check=True)
        lines = [list(map(int, line.split())) for line in dump.read_text().splitlines()]
    native = native_ccsds(peers, repetitions)
    code = ReedSolomon.preset("ccsds")
    for errors in sorted({e for _, e in native}, reverse=True):
        theirs = native[("libfec", errors)]
        rows = np.array([line[1:] for line in lines if line[0] == errors], dtype=np.uint8)
        messages, words = rows[:, :code.k], rows[:, code.k:]
        repeat = 40  # a batch of the size of the other rows; every word decodes the same each time
        batch = np.tile(words, (repeat, 1))
        found, ok = code.decode_classical(batch, threads=1)
        assert ok.all() and np.array_equal(found[:len(words)], messages), "a word did not decode"
        ours = best_of(repetitions, lambda b=batch: code.decode_classical(b, threads=1)) / len(batch)
        print(f"CCSDS (255, 223), {errors} errors, the same {len(words)} words: libfec "
              f"decode_rs_ccsds {theirs * 1e6:.2f} us/word, preset('ccsds').decode_classical "
              f"{ours * 1e6:.2f} us/word: {theirs / ours:.1f}x faster")
        for impl in ("ours", "per_position"):
            if (impl, errors) in native:
                t = native[(impl, errors)]
                print(f"  natively, {impl}: {t * 1e6:.2f} us/word, {theirs / t:.1f}x libfec")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    default = Path(__file__).resolve().parent.parent / "build/bench/bench/bench_decode_peers"
    parser.add_argument("--peers", type=Path, default=default,
                        help="the bench_decode_peers program (default: %(default)s)")
    args = parser.parse_args()
    count = 10_000
    rows = [
        ("message first, fcr 1", ReedSolomon(255, 223, fcr=1, layout="message-first")),
        ("message first, fcr 1, interleave 5",
         ReedSolomon(255, 223, fcr=1, layout="message-first", interleave=5)),
        # Another native field as well: the tables' cost and the field's together.
        ("CCSDS (0x187, alpha^11, fcr 112, dual basis)", ReedSolomon.preset("ccsds")),
        ("GF(64) 0x43, fcr 1, message first",
         ReedSolomon(63, 55, prim=0x43, fcr=1, layout="message-first")),
        ("GF(16) 0x13, fcr 1, message first",
         ReedSolomon(15, 11, prim=0x13, fcr=1, layout="message-first")),
    ]
    # The first batches of a process run slower (fresh pages for every result array until
    # malloc's threshold has adapted to their size): a round that is not reported.
    measure([(ReedSolomon(255, 223), "native")], count, 1, repeats=3)
    for name, code in rows:
        base, ours, reference = measure([(ReedSolomon(code.n, code.k), "native"),
                                         (code, "native"), (code, "per-position")], count, 1)
        print(f"{name} ({code.n}, {code.k}), {count} words, 1 thread; default convention: "
              f"encode {base[0] / count * 1e6:.2f} us/word, decode_classical "
              f"{base[1] / count * 1e6:.2f} us/word")
        for how, (enc, dec) in [("one table, native fcr", ours),
                                ("per-position tables", reference)]:
            print(f"  {how}: encode {enc / count * 1e6:.2f} us/word ({enc / base[0]:.2f}x the "
                  f"default), decode_classical {dec / count * 1e6:.2f} us/word "
                  f"({dec / base[1]:.2f}x)")
    if args.peers.exists():
        against_libfec(str(args.peers))
    else:
        print(f"{args.peers} not built: no libfec row")


if __name__ == "__main__":
    print(f"kernels: {isa()} (RSL_ISA forces another)", flush=True)
    main()
