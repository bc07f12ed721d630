"""`rsl simulate`: the success table of the list decoder on random words with exactly t
errors (and, with --channel, --p or --ebn0, the error-rate curves of rsl.cli.curves)."""

from __future__ import annotations

import argparse
import re
from collections.abc import Sequence
from typing import Any, TextIO

from ..params import classical_radius, list_decodable, list_radius
from ..sim.table import Row, check_run, simulate
from ..trace import trace_dir
from . import curves
from .common import check_cwd, check_plot, check_trace_dir, code_args, int_arg, quote, trace_arg

__all__ = ["add_parser", "format_table", "parse_errors", "run"]

DEFAULT_N, DEFAULT_K = 31, 11


def parse_errors(text: str) -> range:
    """An error-count range for --errors: "A-B" (both included), "A:B", or one number. The
    range is not expanded: its bounds are checked against n first.

    >>> parse_errors("8-13")
    range(8, 14)
    >>> list(parse_errors("12"))
    [12]
    """
    m = re.fullmatch(r"\s*([0-9]+)\s*(?:[-:]\s*([0-9]+)\s*)?", text, re.ASCII)
    if m is None or len(text) > 4000:
        raise argparse.ArgumentTypeError(f"expected A-B or a number, got {quote(text)}")
    lo = int(m[1])
    hi = int(m[2]) if m[2] is not None else lo
    if hi < lo:
        raise argparse.ArgumentTypeError(f"empty range {quote(text)}")
    return range(lo, hi + 1)


def format_table(rows: Sequence[Row]) -> str:
    """The rows of `simulate` as an aligned text table.

    >>> print(format_table([Row(6, 1.0, 1.0, 0.0012)]))
    errors  message in list  mean list size  ms per word
         6            1.000           1.000        1.200
    """
    lines = ["errors  message in list  mean list size  ms per word"]
    for r in rows:
        lines.append(
            f"{r.errors:6d}  {r.success:15.3f}  {r.mean_list:14.3f}  {r.mean_seconds * 1e3:11.3f}"
        )
    return "\n".join(lines)


def add_parser(sub: Any) -> None:
    """The simulate command on the subparsers `sub`.

    >>> top = argparse.ArgumentParser()
    >>> add_parser(top.add_subparsers(dest="command"))
    >>> top.parse_args(["simulate", "--errors", "5-7"]).errors
    range(5, 8)
    """
    sim = sub.add_parser(
        "simulate",
        help="error-rate curves and list-decoding success of random words",
        description="Encode random messages, add exactly t errors, list decode, and print per "
        "t the fraction of words whose message is in the list, the mean list size and the "
        f"mean time per word. Default code: ({DEFAULT_N}, {DEFAULT_K}).",
    )
    code_args(sim, DEFAULT_N, DEFAULT_K)
    trace_arg(sim)
    sim.add_argument(
        "--errors",
        type=parse_errors,
        metavar="A-B",
        help="error counts (default: classical radius - 2 to list radius + 2)",
    )
    sim.add_argument("--words", type=int_arg, default=50,
                     help="words per error count (default 50)")
    sim.add_argument("--seed", type=int_arg, default=0, help="random seed (default 0)")
    sim.add_argument("--plot", metavar="FILE.png", help="draw the success curve to FILE.png")
    sim.add_argument("--no-progress", action="store_true", help="no progress bar")
    curves.add_arguments(sim)


def _error_counts(errors: range | None, n: int, k: int) -> range:
    """--errors checked against n before anything expands it (a range of 4·10^8 counts)."""
    if errors is None:
        return range(max(0, classical_radius(n, k) - 2), min(n, list_radius(n, k) + 2) + 1)
    if errors[-1] > n:
        shown = quote(f"{errors[0]}-{errors[-1]}")
        raise ValueError(f"error counts must lie in 0..n = 0..{n}, got {shown}")
    return errors


def run(args: argparse.Namespace, out: TextIO) -> None:
    """Print the success table the arguments ask for to `out` (a progress bar to stderr).

    >>> import sys
    >>> args = argparse.Namespace(n=15, k=5, errors=range(7, 8), words=2, seed=0,
    ...                           trace_dir=None, plot=None, no_progress=True)
    >>> run(args, sys.stdout)  # doctest: +ELLIPSIS
    RS(15, 5): classical radius 5, list radius 6; 2 words per error count, seed 0
    errors  message in list  mean list size  ms per word
         7            0.000           0.000  ...
    """
    n, k = args.n, args.k
    errors = _error_counts(args.errors, n, k)
    check_run(n, k, list(errors), args.words)
    check_cwd()
    where = check_trace_dir(args.trace_dir)
    plot = check_plot(args.plot)
    if list_decodable(n, k):
        radii = f"classical radius {classical_radius(n, k)}, list radius {list_radius(n, k)}"
    else:  # its parameters never fit the interpolation limits: say so, not a radius of zeros
        radii = (f"classical radius {classical_radius(n, k)}; the list decoder never runs for "
                 "this code, every word gets the classical answer")
    print(f"RS({n}, {k}): {radii}; {args.words} words per error count, seed {args.seed}",
          file=out, flush=True)
    with trace_dir(where):
        rows = simulate(n, k, errors, args.words, args.seed, progress=not args.no_progress)
    print(format_table(rows), file=out, flush=True)
    if plot is not None:
        from ..sim.plots import plot_success

        plot_success(rows, n, k, plot)
        print(f"plot: {plot}", file=out, flush=True)


