"""The curves as PNG files: the success table's fraction of words decoded against the number
of errors (`plot_success`), and the frame error rate against the channel point on a log
scale (`plot_fer`): each decoder of the run with its 95 % intervals, and the binomial tails
beyond each radius of the hard decisions.

matplotlib is an optional dependency (pip install 'rsl_engine[plot]'); it is imported only
when a plot is asked for, and drawn without a display (Agg).
"""

from __future__ import annotations

import os
from collections.abc import Sequence
from typing import TYPE_CHECKING, Any

import numpy as np

from ..params import classical_radius, list_decodable, list_radius
from .decoders import DEFAULT, prefix
from .point import Point
from .table_text import NAMES
from .run import Run
from .stats import tails
from .table import Row

if TYPE_CHECKING:
    from matplotlib.figure import Figure

__all__ = ["fer_figure", "plot_fer", "plot_success", "success_figure"]

MISSING = "plotting needs matplotlib: pip install 'rsl_engine[plot]'"

AXIS = {"exact": "symbol errors per frame", "qsc": "symbol error probability p",
        "awgn": "Eb/N0 (dB)", "fsk": "Eb/N0 (dB)"}
_LABELS = {"classical": "classical decoder", "list": "list decoder (Wu)"}
_COLORS = ["tab:blue", "tab:red", "tab:green", "tab:orange", "tab:purple", "tab:brown",
           "tab:pink", "tab:olive", "tab:cyan", "tab:gray"] * 4
_MARKERS = ["s", "o", "^", "D", "v", "P", "X", "*", "<", ">"] * 4


def plot_success(rows: Sequence[Row], n: int, k: int, path: str | os.PathLike[str],
                 bits: int = 8) -> None:
    """Draw the rows of `simulate` to `path`, with the classical radius ⌊(n − k)/2⌋ and the
    list radius marked.

    >>> import pathlib, tempfile
    >>> rows = [Row(5, 1.0, 1.0, 0.001), Row(6, 1.0, 1.0, 0.001), Row(7, 0.0, 0.0, 0.001)]
    >>> with tempfile.TemporaryDirectory() as tmp:
    ...     plot_success(rows, 15, 5, pathlib.Path(tmp) / "out.png")
    ...     (pathlib.Path(tmp) / "out.png").read_bytes()[:4]
    b'\\x89PNG'
    """
    success_figure(rows, n, k, bits).savefig(path, dpi=120)


def success_figure(rows: Sequence[Row], n: int, k: int, bits: int = 8) -> Figure:
    """The figure of `plot_success` for a code over GF(2^bits); a code the list decoder never
    runs on gets no list radius, and its title says why.

    >>> success_figure([Row(17, 0.0, 0.0, 0.001)], 255, 223).axes[0].get_title()
    'RS(255, 223) over GF(2^8): the list decoder never runs, decoding is classical'
    """
    try:
        from matplotlib.figure import Figure  # a bare Figure draws with Agg, no display needed
        from matplotlib.ticker import MaxNLocator
    except ImportError as e:
        raise RuntimeError(MISSING) from e
    fig = Figure(figsize=(7, 4.2), layout="constrained")
    ax = fig.add_subplot()
    ax.plot([r.errors for r in rows], [r.success for r in rows], "o-", label="message in list")
    t0 = classical_radius(n, k)
    ax.axvline(t0, color="tab:gray", linestyle="--", label=f"classical radius {t0}")
    field = f"RS({n}, {k}) over GF(2^{bits})"
    title = f"{field}: every codeword within the list radius"
    if list_decodable(n, k):
        tl = list_radius(n, k)
        ax.axvline(tl, color="tab:red", linestyle=":", label=f"list radius {tl}")
    else:
        title = f"{field}: the list decoder never runs, decoding is classical"
    ax.set_xlabel("errors per word")
    ax.set_ylabel("fraction of words decoded")
    ax.set_ylim(-0.05, 1.05)
    ax.xaxis.set_major_locator(MaxNLocator(integer=True))
    ax.set_title(title)
    ax.grid(alpha=0.3)
    ax.legend(loc="lower left")
    return fig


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
    fer_figure(run, points, list_radius).savefig(path, dpi=120)


def fer_figure(run: Run, points: Sequence[Point], list_radius: int | None) -> Figure:
    """The FER figure of `plot_fer`. A point without frame errors has no FER to draw on a log
    scale: its 95 % upper bound is drawn instead, as a downward triangle. Where the two
    decoders' counts agree at every point (always, for a code the list decoder never runs on)
    one curve stands for both, and its label says so.

    >>> from rsl.sim import Counts
    >>> run = Run(255, 223, "qsc")
    >>> fig = fer_figure(run, [Point.of(0.01, Counts(frames=1000), 1.0)], None)
    >>> fig.axes[0].get_legend_handles_labels()[1]  # doctest: +NORMALIZE_WHITESPACE
    ['list decoder = classical decoder (no list decoding for this code): no frame error,
      95 % upper bound', 'P(more than 16 symbol errors)']
    """
    try:
        from matplotlib.figure import Figure  # a bare Figure draws with Agg, no display needed
    except ImportError as e:
        raise RuntimeError(MISSING) from e
    pts = sorted(points, key=lambda p: p.value)
    recs = [p.record(run) for p in pts]
    fig = Figure(figsize=(7.5, 4.8), layout="constrained")
    ax = fig.add_subplot()
    same = all(p.list_errors == p.classical_errors for p in pts)
    if run.decoders != DEFAULT:  # one curve per decoder, in the run's order
        decoders = [(prefix(who), _LABELS.get(who, f"{who} (soft)"), color, marker, 6)
                    for who, color, marker in zip(run.decoders.split(","), _COLORS, _MARKERS)]
    elif list_radius is None:
        decoders = [("list", "list decoder = classical decoder (no list decoding for this code)",
                     "tab:purple", "o", 6)]
    elif same:
        decoders = [("list", "list decoder = classical decoder (same frame errors at every "
                     "point)", "tab:purple", "o", 6)]
    else:  # the smaller list markers sit inside the classical ones where the two meet
        decoders = [("classical", "classical decoder", "tab:blue", "s", 8),
                    ("list", "list decoder (Wu)", "tab:red", "o", 5)]
    shown: list[Any] = []  # the legend's entries, in the order drawn
    for who, label, color, marker, size in decoders:
        shown += _draw_decoder(ax, pts, recs, who, label,
                               dict(color=color, marker=marker, markersize=size))
    if run.soft:  # frames where some decoder found a likelier codeword than the one sent
        shown += _draw_decoder(ax, pts, recs, "ml", "maximum-likelihood lower bound",
                               dict(color="black", marker="_", markersize=10, linestyle="--"))
    t0 = classical_radius(run.n, run.k)
    if run.channel != "exact" and pts:
        x = np.array([p.value for p in pts], dtype=float)
        dense = np.linspace(x.min(), x.max(), 200) if len(x) > 1 else x
        both = np.array([tails(run, v) for v in dense], dtype=float)
        beyond = (f"errors-and-erasures tail: P(2e + f > n - k = {run.n - run.k})"
                  if run.erasure_threshold else f"P(more than {t0} symbol errors)")
        shown += ax.plot(dense, both[:, 0], "--", color="tab:blue", alpha=0.7, label=beyond)
        if list_radius is not None and "list" in run.decoders.split(","):
            shown += ax.plot(dense, both[:, 1], ":", color="tab:red", alpha=0.9,
                             label=f"P(more than {list_radius} symbol errors)")
    elif run.channel == "exact":  # the axis counts errors: the radii are marked on it, as on
        # the success plot
        shown.append(ax.axvline(t0, color="tab:gray", linestyle="--",
                                label=f"classical radius {t0}"))
        if list_radius is not None and "list" in run.decoders.split(","):
            shown.append(ax.axvline(list_radius, color="tab:red", linestyle=":",
                                    label=f"list radius {list_radius}"))
    ax.set_yscale("log")
    ax.set_xlabel(AXIS[run.channel] if run.channel in AXIS else NAMES[run.channel])
    ax.set_ylabel("frame error rate")
    note = "" if list_radius is not None else ": the list decoder never runs for this code"
    if "list" not in run.decoders.split(","):
        note = ", soft decisions" if run.soft else ""
    ax.set_title(f"RS({run.n}, {run.k}) over GF(2^{run.bits}), {run.channel} channel{note}")
    ax.grid(alpha=0.3, which="both")
    ax.legend(handles=shown, loc="best", fontsize="small")
    return fig


def _draw_decoder(ax: Any, pts: Sequence[Point], recs: Sequence[dict[str, Any]], who: str,
                  label: str, style: dict[str, Any]) -> list[Any]:
    """One decoder's points: measured FERs with their intervals, and for points without a
    frame error the upper bound of the interval alone."""
    x = np.array([p.value for p in pts], dtype=float)
    fer = np.array([r[f"{who}_fer"] for r in recs], dtype=float)
    lo = np.array([r[f"{who}_fer_low"] for r in recs], dtype=float)
    hi = np.array([r[f"{who}_fer_high"] for r in recs], dtype=float)
    hit = fer > 0
    drawn: list[Any] = []
    if hit.any():
        drawn.append(ax.errorbar(x[hit], fer[hit], yerr=[fer[hit] - lo[hit], hi[hit] - fer[hit]],
                                 capsize=3, label=f"{label}, 95 % interval", **style))
    if not hit.all():
        drawn += ax.plot(x[~hit], hi[~hit], linestyle="none", color=style["color"], marker="v",
                         markersize=style["markersize"] + 1, fillstyle="none",
                         label=f"{label}: no frame error, 95 % upper bound")
    return drawn
