"""What each radius costs on long codes: for every radius from just past the classical radius to
max_radius, the parameters (m, Ly, LQ) decode(words, radius=r) interpolates with, the per-word
time the cost model predicts, and the time measured on random words with exactly r errors (one
thread, processor time, the least of three runs) with how many listed the sent message. Prints
the README's Markdown table and draws the time against the radius to a PNG (not part of the
tests):

    python bench/radius_cost.py [--words 6] [--plot bench/radius_cost.png]

Radii past list_radius are measured too, up to a few hundred milliseconds a word; past that
only predicted.
"""

import argparse
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from tqdm import tqdm  # noqa: E402

from rsl import ReedSolomon, _native  # noqa: E402
from rsl.kernels import isa  # noqa: E402
from rsl.params import LIST_BUDGET  # noqa: E402

CODES = [(255, 191), (255, 127), (255, 64)]
MEASURE_UP_TO = 0.3  # seconds a word the model predicts


def measure(code, r, count, rng):
    sent = rng.integers(0, 256, (count, code.k), dtype=np.uint8)
    words = code.encode(sent)
    for w in words:
        w[rng.permutation(code.n)[:r]] ^= rng.integers(1, 256, r, dtype=np.uint8)
    best = float("inf")
    for _ in range(3):
        start = time.thread_time()
        lists = code.decode(words, radius=r, threads=1)
        best = min(best, time.thread_time() - start)
    listed = sum(m.tolist() in f.tolist() for m, f in zip(sent, lists, strict=True))
    return best / count, listed


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--words", type=int, default=6, help="words timed per radius")
    ap.add_argument("--plot", default="bench/radius_cost.png", help="the PNG drawn")
    args = ap.parse_args()

    print("| (n, k) | radius r | m, Ly, LQ | predicted ms/word | measured ms/word | "
          "message in list |")
    print("|---|---|---|---|---|---|")
    fig, ax = plt.subplots(figsize=(7, 4.2))
    for n, k in tqdm(CODES, desc="codes", leave=False):
        code = ReedSolomon(n, k)
        d = (n - k + 1) // 2
        rs, measured, predicted = [], [], []
        for r in range(code.classical_radius + 1, code.max_radius + 1):
            P = _native._complete_params(n, k, r, d, 0)
            if P is None:
                break
            cost = P["cost"]
            seconds, listed = (measure(code, r, args.words, np.random.default_rng(r))
                               if cost <= MEASURE_UP_TO else (None, None))
            rs.append(r)
            predicted.append(cost * 1e3)
            measured.append(np.nan if seconds is None else seconds * 1e3)
            mark = " (list radius)" if r == code.list_radius else ""
            took = "-" if seconds is None else f"{seconds * 1e3:.2f}"
            got = "-" if listed is None else f"{listed}/{args.words}"
            print(f"| ({n}, {k}) | {r}{mark} | {P['m']}, {P['Ly']}, {P['LQ']} | "
                  f"{cost * 1e3:.2f} | {took} | {got} |", flush=True)
        line = ax.semilogy(rs, measured, "o-", label=f"RS({n}, {k}) measured")[0]
        ax.semilogy(rs, predicted, "--", color=line.get_color(), alpha=0.6,
                    label=f"RS({n}, {k}) predicted")
        ax.axvline(code.list_radius, color=line.get_color(), linestyle=":", alpha=0.6)
    ax.axhline(LIST_BUDGET * 1e3, color="tab:gray", linestyle="-.",
               label=f"budget {LIST_BUDGET * 1e3:.0f} ms (list_radius: dotted)")
    ax.set_xlabel("radius r (errors listed within)")
    ax.set_ylabel("ms per word, one core")
    ax.set_title("decode(words, radius=r): every codeword within r, per-word time")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize=7)
    fig.tight_layout()
    fig.savefig(args.plot, dpi=110)


if __name__ == "__main__":
    print(f"kernels: {isa()} (RSL_ISA forces another)", flush=True)
    main()
