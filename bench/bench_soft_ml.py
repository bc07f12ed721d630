"""How near maximum likelihood the soft decoders come, side by side on the same frames (not part
of the tests):

    python bench/bench_soft_ml.py [--frames 20000] [--ebn0 5.7 5.9 6.0] [--short 20000]

BPSK over AWGN (bit b of a symbol its 2^b bit, 0 → +1; σ² = 1/(2·R·Eb/N0); LLR = 2y/σ²). For
(255, 239), every method of decode_soft with the defaults a user gets, and the classical
decoder: frame errors split into detected failures (not decoded) and undetected errors (a wrong
codeword flagged decoded), and the maximum-likelihood lower bound: the frames where some
decoder delivered a codeword more likely than the one sent, where a maximum-likelihood decoder
errs too. Then osd's time per word on one thread at the second Eb/N0, words the classical
decoder handles included, with the distribution over the words it searched and the worst. Then
(255, 223) at --ebn0-223, and the short codes (7, 3) over GF(8) and (15, 4) over GF(16) at
3 dB against brute-force maximum likelihood on the same frames.
"""

import argparse
import time

import numpy as np

from rsl import ReedSolomon

METHODS = {"chase": {"method": "chase"}, "gmd": {"method": "gmd"},
           "erasures": {"method": "erasures"}, "kv": {"method": "kv"},
           "osd": {"method": "osd"}}


def isa() -> str:
    flags = set()
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("flags"):
                flags = set(line.split(":", 1)[1].split())
                break
    have = [name for name in ("gfni", "avx512bw", "avx2") if name in flags]
    return ", ".join(have) if have else "scalar"


def frames(code, m, ebn0, count, rng):
    msgs = rng.integers(0, 1 << m, (count, code.k), dtype=np.uint8)
    sent = code.encode(msgs)
    bits = np.unpackbits(sent[..., None], axis=-1, count=m, bitorder="little")
    sigma = np.sqrt(1 / (2 * code.k / code.n * 10 ** (ebn0 / 10)))
    y = 1 - 2.0 * bits + rng.normal(0, sigma, bits.shape)
    return msgs, sent, 2 * y / sigma**2


def distance(llr, words, m):
    wrong = np.unpackbits(words[..., None], axis=-1, count=m, bitorder="little") != (llr < 0)
    return (wrong * np.abs(llr)).sum(axis=(-1, -2))


def ml_distance(llr, everything, m):
    """Each word's distance from its most likely codeword, by trying every codeword."""
    q, n = 1 << m, llr.shape[1]
    values = np.unpackbits(np.arange(q, dtype=np.uint8)[:, None], axis=1, count=m,
                           bitorder="little").astype(bool)
    table = ((values[None, None] != (llr < 0)[:, :, None, :]) *
             np.abs(llr)[:, :, None, :]).sum(axis=-1)  # (F, n, q)
    best = np.empty(len(llr))
    step = max(1, (1 << 24) // (len(everything) * n))
    for a in range(0, len(llr), step):
        t = table[a:a + step]
        best[a:a + step] = t[:, np.arange(n), everything].sum(axis=-1).min(axis=1)
    return best


def compare(code, m, ebn0, count, seed, methods, brute=None):
    """One table: each decoder's frame errors, detected and undetected, and the ML bound."""
    rng = np.random.default_rng(seed)
    msgs, sent, llr = frames(code, m, ebn0, count, rng)
    sent_d = distance(llr, sent, m)
    hard = np.packbits(llr < 0, axis=-1, bitorder="little")[..., 0]
    rows = {}
    _, ok = code.decode_classical(hard)
    got = code.decode_classical(hard)[0]
    wrong = (got != msgs).any(axis=1)
    rows["classical"] = (~ok | wrong, ok & wrong, 0.0)
    more_likely = np.zeros(count, bool)
    for name in methods:
        start = time.perf_counter()
        r = code.decode_soft(llr, threads=1, with_codewords=True, **METHODS[name])
        seconds = time.perf_counter() - start
        wrong = (r.messages != msgs).any(axis=1)
        rows[name] = (~r.decoded | wrong, r.decoded & wrong, seconds / count)
        found = np.isfinite(r.distances) & wrong
        more_likely |= found & (distance(llr, r.codewords, m) < sent_d - 1e-9)
    if brute is not None:
        ml_wrong = ml_distance(llr, brute, m) < sent_d - 1e-9
        rows["brute-force ML"] = (ml_wrong, ml_wrong, 0.0)
        more_likely = ml_wrong
    bound = more_likely.sum()
    print(f"\n({code.n}, {code.k}) at {ebn0} dB, {count} frames (ML lower bound: {bound} "
          f"frames, FER {bound / count:.2e})")
    print(f"  {'decoder':16} {'FER':>9} {'errors':>7} {'undetected':>11} {'÷ ML bound':>11} "
          f"{'µs/word':>9}")
    for name, (err, und, per) in rows.items():
        e = int(err.sum())
        ratio = f"{e / bound:.2f}" if bound else "-"
        print(f"  {name:16} {e / count:9.2e} {e:7d} {int(und.sum()):5d} ({und.sum() / max(e, 1):4.0%})"
              f" {ratio:>11} {per * 1e6:9.0f}")


def osd_times(code, ebn0, count, seed):
    """osd's time per word on one thread over a batch, and word by word over the words it
    searched (decode_soft on the one word: its Python call, some 100 µs, included)."""
    rng = np.random.default_rng(seed)
    _, _, llr = frames(code, 8, ebn0, count, rng)
    start = time.perf_counter()
    r = code.decode_soft(llr, method="osd", threads=1, with_codewords=True)
    whole = (time.perf_counter() - start) / count
    hard = np.packbits(llr < 0, axis=-1, bitorder="little")[..., 0]
    ok = code.decode_classical(hard)[1]
    searched = np.flatnonzero(~ok | ~r.certified | r.stopped)
    times = []
    for w in searched:
        t = time.perf_counter()
        code.decode_soft(llr[w], method="osd", threads=1)
        times.append(time.perf_counter() - t)
    t = np.array(times) * 1e6
    print(f"\nosd on ({code.n}, {code.k}) at {ebn0} dB, one thread, {count} words: "
          f"{whole * 1e6:.0f} µs a word on average (target ≤ 1000), {len(searched)} words "
          f"searched ({len(searched) / count:.0%}), {int(r.stopped.sum())} stopped by the budget")
    if len(t):
        print(f"  a searched word alone: median {np.median(t):.0f} µs, 90 % "
              f"{np.percentile(t, 90):.0f}, 99 % {np.percentile(t, 99):.0f}, worst {t.max():.0f}")


def main() -> None:
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--frames", type=int, default=20000)
    p.add_argument("--ebn0", type=float, nargs="*", default=[5.7, 5.9, 6.0])
    p.add_argument("--ebn0-223", type=float, nargs="*", default=[5.0, 5.2])
    p.add_argument("--short", type=int, nargs=2, default=[20000, 2000],
                   help="frames of (7, 3) and of (15, 4)")
    p.add_argument("--methods", default=",".join(METHODS))
    a = p.parse_args()
    print(f"instruction set: {isa()}")
    methods = a.methods.split(",")
    code = ReedSolomon(255, 239)
    for i, ebn0 in enumerate(a.ebn0):
        compare(code, 8, ebn0, a.frames, 10 + i, methods)
    if "osd" in methods and a.ebn0:
        osd_times(code, a.ebn0[min(1, len(a.ebn0) - 1)], min(a.frames, 5000), 99)
    for i, ebn0 in enumerate(a.ebn0_223):
        compare(ReedSolomon(255, 223), 8, ebn0, a.frames, 20 + i,
                [m for m in ("chase", "osd") if m in methods])
    for (n, k, prim), count in zip([(7, 3, 0xB), (15, 4, 0x13)], a.short, strict=True):
        if count == 0:
            continue
        m = prim.bit_length() - 1
        short = ReedSolomon(n, k, prim=prim)
        everything = short.encode(np.indices((1 << m,) * k).reshape(k, -1).T.astype(np.uint8))
        compare(short, m, 3.0, count, 30 + n, methods, everything)


if __name__ == "__main__":
    main()
