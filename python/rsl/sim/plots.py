"""The curves as PNG files: the success table's fraction of words decoded against the number
of errors (`plot_success`), and the frame error rate against the channel point on a log
scale (`plot_fer`): both decoders with their 95 % intervals, and the binomial tails beyond
each radius.

matplotlib is an optional dependency (pip install 'rsl_engine[plot]'); it is imported only
when a plot is asked for, and drawn without a display (Agg).
"""

from __future__ import annotations

import os
from collections.abc import Sequence

import numpy as np

from ..params import classical_radius, list_radius
from .point import Point
from .points_file import NAMES
from .run import Run
from .stats import tails
from .table import Row

__all__ = ["plot_fer", "plot_success"]

MISSING = "plotting needs matplotlib: pip install 'rsl_engine[plot]'"

AXIS = {"exact": "symbol errors per frame", "qsc": "symbol error probability p",
        "awgn": "Eb/N0 (dB)"}


def plot_success(rows: Sequence[Row], n: int, k: int, path: str | os.PathLike[str]) -> None:
    """Draw the rows of `simulate` to `path`, with the classical radius ⌊(n − k)/2⌋ and the
    list radius marked.

    >>> import pathlib, tempfile
    >>> rows = [Row(5, 1.0, 1.0, 0.001), Row(6, 1.0, 1.0, 0.001), Row(7, 0.0, 0.0, 0.001)]
    >>> with tempfile.TemporaryDirectory() as tmp:
    ...     plot_success(rows, 15, 5, pathlib.Path(tmp) / "out.png")
    ...     (pathlib.Path(tmp) / "out.png").read_bytes()[:4]
    b'\\x89PNG'
    """
    try:
        from matplotlib.figure import Figure  # a bare Figure draws with Agg, no display needed
        from matplotlib.ticker import MaxNLocator
    except ImportError as e:
        raise RuntimeError(MISSING) from e
    fig = Figure(figsize=(7, 4.2), layout="constrained")
    ax = fig.add_subplot()
    ax.plot([r.errors for r in rows], [r.success for r in rows], "o-", label="message in list")
    t0, tl = classical_radius(n, k), list_radius(n, k)
    ax.axvline(t0, color="tab:gray", linestyle="--", label=f"classical radius {t0}")
    ax.axvline(tl, color="tab:red", linestyle=":", label=f"list radius {tl}")
    ax.set_xlabel("errors per word")
    ax.set_ylabel("fraction of words decoded")
    ax.set_ylim(-0.05, 1.05)
    ax.xaxis.set_major_locator(MaxNLocator(integer=True))
    ax.set_title(f"RS({n}, {k}) over GF(2^8): Wu list decoding, t_target = -1")
    ax.grid(alpha=0.3)
    ax.legend(loc="lower left")
    fig.savefig(path, dpi=120)


def plot_fer(
    run: Run, points: Sequence[Point], list_radius: int | None, path: str | os.PathLike[str]
) -> None:
    """Draw the points (in any order) to a PNG at `path`.

    >>> import pathlib, tempfile
    >>> from rsl.sim import Counts
    >>> run = Run(31, 11, "qsc")
    >>> points = [Point.of(p, Counts(frames=1000, list_errors=e, classical_errors=3 * e), 1.0)
    ...           for p, e in ((0.25, 30), (0.3, 110))]
    >>> with tempfile.TemporaryDirectory() as tmp:
    ...     plot_fer(run, points, 12, pathlib.Path(tmp) / "fer.png")
    ...     (pathlib.Path(tmp) / "fer.png").read_bytes()[:4]
    b'\x89PNG'
"""
    try:
        from matplotlib.figure import Figure  # a bare Figure draws with Agg, no display needed
    except ImportError as e:
        raise RuntimeError(MISSING) from e
    pts = sorted(points, key=lambda p: p.value)
    x = np.array([p.value for p in pts], dtype=float)
    fig = Figure(figsize=(7.5, 4.8), layout="constrained")
    ax = fig.add_subplot()
    floor = 0.5 / max([p.frames for p in pts] + [1])  # where a measured 0 is drawn
    for who, label, color, marker in (
        ("list", "list decoder (Wu)", "tab:red", "o"),
        ("classical", "classical decoder", "tab:blue", "s"),
    ):
        recs = [p.record(run) for p in pts]
        fer = np.array([r[f"{who}_fer"] for r in recs])
        lo = np.array([r[f"{who}_fer_low"] for r in recs])
        hi = np.array([r[f"{who}_fer_high"] for r in recs])
        shown = np.maximum(fer, floor)
        ax.errorbar(x, shown, yerr=[shown - np.maximum(lo, floor * 0.5), hi - shown],
                    color=color, marker=marker, capsize=3, label=f"{label}, 95 % interval")
    t0 = classical_radius(run.n, run.k)
    if run.channel != "exact":
        dense = np.linspace(x.min(), x.max(), 200) if len(x) > 1 else x
        both = np.array([tails(run, v) for v in dense], dtype=float)
        ax.plot(dense, both[:, 0], "--", color="tab:blue", alpha=0.7,
                label=f"P(more than {t0} symbol errors)")
        if list_radius is not None:
            ax.plot(dense, both[:, 1], ":", color="tab:red", alpha=0.9,
                    label=f"P(more than {list_radius} symbol errors)")
    ax.set_yscale("log")
    ax.set_xlabel(AXIS[run.channel] if run.channel in AXIS else NAMES[run.channel])
    ax.set_ylabel("frame error rate")
    note = "" if list_radius is not None else " (no list path for this code)"
    ax.set_title(f"RS({run.n}, {run.k}) over GF(2^8), {run.channel} channel{note}")
    ax.grid(alpha=0.3, which="both")
    ax.legend(loc="best", fontsize="small")
    fig.savefig(path, dpi=120)
