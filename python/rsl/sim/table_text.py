"""The error-rate table as it fills: the lines above it (`header`), its column heads
(`table_head`) and one line per finished point (`table_line`)."""

from __future__ import annotations

from typing import Any

from ..params import classical_radius
from .point import Point
from .run import Run

__all__ = ["CHANNEL_TEXT", "NAMES", "header", "table_head", "table_line"]

NAMES = {"exact": "errors", "qsc": "p", "awgn": "Eb/N0 dB"}
CHANNEL_TEXT = {
    "exact": "exactly t symbol errors per frame",
    "qsc": "q-ary symmetric channel, symbol error probability p",
    "awgn": "BPSK over AWGN, hard decisions, 8 bits per symbol",
}


def header(run: Run, list_radius: int | None) -> list[str]:
    """The lines above the table: code, channel, radii, stopping rule.

    >>> print(header(Run(255, 223, "qsc"), None)[0])  # doctest: +ELLIPSIS
    RS(255, 223) ... classical radius 16; the list decoder never runs for this code ...
"""
    t0 = classical_radius(run.n, run.k)
    if list_radius is None:
        radii = (f"classical radius {t0}; the list decoder never runs for this code "
                 "(decode is classical decoding here, so both decoders' columns agree)")
    else:
        radii = f"classical radius {t0}, list radius {list_radius}"
    lines = [
        f"RS({run.n}, {run.k}) over GF(2^8), {CHANNEL_TEXT[run.channel]}: {radii}",
        f"each point stops at {run.max_errors} list-decoder frame errors or {run.max_frames} "
        f"frames; seed {run.seed}, chunks of up to {run.chunk} frames",
    ]
    if run.erasure_threshold:
        lines.append(f"erasures: a symbol with a bit's |y| < {run.erasure_threshold:g} is erased "
                     "for the classical decoder (errors-and-erasures tail: P(2e + f > n - k)); "
                     "the list decoder decodes the hard decisions")
    return lines


def table_head(run: Run, list_radius: int | None) -> list[str]:
    """The two header lines of the table (widths as in table_line).

    >>> table_head(Run(31, 11, "qsc"), 12)[1].split()[:4]
    ['p', 'frames', '|', 'FE']
"""
    t0 = classical_radius(run.n, run.k)
    tl = "-" if list_radius is None else str(list_radius)
    dec = f" {'FE':>6} {'FER':>9} {'95% interval':^20} {'SER':>9} {'BER':>9}"
    return [
        " " * 19 + "|" + " list decoder".ljust(67) + "|" + " classical decoder".ljust(59)
        + "|" + " analytic".ljust(21) + "|",
        f"{NAMES[run.channel]:>8} {'frames':>9} |{dec} {'>1 cand':>7} |{dec} | "
        f"{'P(>' + str(t0) + ')':>9} {'P(>' + tl + ')':>9} | {'Mb/s':>7} {'elapsed':>8}",
    ]


def _dec(rec: dict[str, Any], who: str) -> str:
    return (
        f"{rec[f'{who}_errors']:>6} {rec[f'{who}_fer']:9.3e} "
        f"[{rec[f'{who}_fer_low']:8.2e}, {rec[f'{who}_fer_high']:8.2e}] "
        f"{rec[f'{who}_ser']:9.3e} {rec[f'{who}_ber']:9.3e}"
    )


def table_line(run: Run, point: Point) -> str:
    """One finished point as a table line (the columns of table_head).

    >>> from rsl.sim import Counts
    >>> point = Point.of(0.25, Counts(frames=1000, list_errors=10, classical_errors=40), 2.0)
    >>> table_line(Run(31, 11, "qsc"), point).split("|")[:2]  # doctest: +NORMALIZE_WHITESPACE
    ['    0.25      1000 ', '     10 1.000e-02 [4.81e-03, 1.83e-02] 0.000e+00 0.000e+00       0 ']
"""
    rec = point.record(run)
    tail_l = "-" if rec["tail_list"] is None else f"{rec['tail_list']:9.3e}"
    value = f"{int(point.value)}" if run.channel == "exact" else f"{point.value:g}"
    return (
        f"{value:>8} {point.frames:>9} | {_dec(rec, 'list')} {point.list_multi:>7} | "
        f"{_dec(rec, 'classical')} | {rec['tail_classical']:9.3e} {tail_l:>9} | "
        f"{rec['mbps']:7.2f} {point.seconds:7.2f}s"
    )
