"""rsl.ReedSolomon from Python, ratios measured in one run (not part of the tests):

    python bench/bench_reed_solomon.py

- classical: (255, 223) with 16 errors, 10 000 words as one numpy array, decode_classical on
  one and on two threads (per word, and the two-thread speed-up);
- list path: (71, 30) with 25 errors, a batch, decode on one and two threads, beside
  rsl_engine.wu_decode called word by word from Python on the same words;
- where the errors were: decode_classical(with_errors=True) beside plain decode_classical and
  beside decode(with_codewords=True), the list decoder's way to the same positions, on
  (255, 223) with 12 errors and (31, 11) with 8, on one thread.

The per-word comparison with libfec's decode_rs_char, called natively, is in
bench_decode_peers (classical/libfec/255_223 against classical_batch/255_223/1).
"""

import argparse
import os
import tempfile
import time

import numpy as np

import rsl_engine
from rsl import ReedSolomon
from rsl.kernels import isa


def noisy(code, count, errors, seed):
    rng = np.random.default_rng(seed)
    words = code.encode(rng.integers(0, 256, (count, code.k), dtype=np.uint8))
    for w in words:
        pos = rng.permutation(code.n)[:errors]
        w[pos] ^= rng.integers(1, 256, errors, dtype=np.uint8)
    return words


def best_of(repeats, call, clock=time.perf_counter):
    best = float("inf")
    for _ in range(repeats):
        start = clock()
        call()
        best = min(best, clock() - start)
    return best


def cpu_of(repeats, call):
    """The calling thread's processor time: what one thread costs even on a busy machine."""
    return best_of(repeats, call, time.thread_time)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--list-words", type=int, default=200)
    args = ap.parse_args()

    code = ReedSolomon(255, 223)
    words = noisy(code, 10_000, 16, seed=1)
    one = best_of(5, lambda: code.decode_classical(words, threads=1))
    two = best_of(5, lambda: code.decode_classical(words, threads=2))
    cpu = cpu_of(5, lambda: code.decode_classical(words, threads=1))
    # Processor time of the whole process: the same for 2 threads as for 1 when the threads
    # add no work of their own (the speed-up then only waits for a second free core).
    work1 = best_of(5, lambda: code.decode_classical(words, threads=1), time.process_time)
    work2 = best_of(5, lambda: code.decode_classical(words, threads=2), time.process_time)
    print(f"classical (255, 223), 16 errors, 10 000 words: "
          f"{one / len(words) * 1e6:.2f} us/word on 1 thread ({cpu / len(words) * 1e6:.2f} us "
          f"processor time), {two / len(words) * 1e6:.2f} us/word on 2; "
          f"2 threads / 1 thread: {one / two:.2f}x; processor time 2 threads / 1 thread: "
          f"{work2 / work1:.2f}")

    code = ReedSolomon(71, 30)
    words = noisy(code, args.list_words, 25, seed=2)
    one = best_of(3, lambda: code.decode(words, threads=1))
    two = best_of(3, lambda: code.decode(words, threads=2))
    one_cpu = cpu_of(1, lambda: code.decode(words, threads=1))
    with tempfile.TemporaryDirectory() as tmp:
        cwd = os.getcwd()
        os.chdir(tmp)  # wu_decode appends to ./debug.txt
        try:
            lists = [w.tolist() for w in words]
            engine = best_of(1, lambda: [rsl_engine.wu_decode(71, 30, w, -1) for w in lists])
            engine_cpu = cpu_of(1, lambda: [rsl_engine.wu_decode(71, 30, w, -1) for w in lists])
        finally:
            os.chdir(cwd)
    n = len(words)
    print(f"list path (71, 30), 25 errors, {n} words: {one / n * 1e3:.2f} ms/word on 1 thread, "
          f"{two / n * 1e3:.2f} ms/word on 2, wu_decode from Python {engine / n * 1e3:.2f} ms/word;"
          f" 2 threads / 1 thread: {one / two:.2f}x, wu_decode / 1 thread: {engine / one:.2f}x"
          f" (processor time: {engine_cpu / one_cpu:.2f}x)")

    for n, k, errors in ((255, 223, 12), (31, 11, 8)):
        code = ReedSolomon(n, k)
        words = noisy(code, 10_000, errors, seed=3)
        plain = best_of(5, lambda: code.decode_classical(words, threads=1))
        located = best_of(5, lambda: code.decode_classical(words, threads=1, with_errors=True))
        listed = best_of(5, lambda: code.decode(words, threads=1, with_codewords=True))
        print(f"error positions ({n}, {k}), {errors} errors, 10 000 words, 1 thread: "
              f"decode_classical {plain / len(words) * 1e6:.2f} us/word, with_errors "
              f"{located / len(words) * 1e6:.2f} us/word ({located / plain:.2f}x plain), "
              f"decode(with_codewords=True) {listed / len(words) * 1e6:.2f} us/word "
              f"({listed / located:.2f}x with_errors)")


if __name__ == "__main__":
    print(f"kernels: {isa()} (RSL_ISA forces another)", flush=True)
    main()
