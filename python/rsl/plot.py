"""The success curve as a PNG: fraction of words decoded against the number of errors.

matplotlib is an optional dependency (pip install 'rsl_engine[plot]'); it is imported only
when a plot is asked for, and drawn without a display (Agg).
"""

from __future__ import annotations

import os
from collections.abc import Sequence

from .simulation import Row, classical_radius, list_radius

__all__ = ["plot_success"]

MISSING = "plotting needs matplotlib: pip install 'rsl_engine[plot]'"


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
