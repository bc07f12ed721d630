"""The error-rate table as it fills: the lines above it (`header`), its column heads
(`table_head`) and one line per finished point (`table_line`).

By default the table fits a terminal of 100 columns: frame errors and FER of both decoders,
the binomial tails (qsc, awgn) or the mean list size and time per word (exact), and the
speed. The wide table adds each decoder's FER interval, SER and BER, and every column for
every channel; the points file holds all of it either way.
"""

from __future__ import annotations

import textwrap
from collections.abc import Callable
from typing import Any

from ..params import classical_radius, radius_parameters
from .decoders import DEFAULT, prefix
from .point import Point
from .run import Run, make_code

__all__ = ["CHANNEL_TEXT", "NAMES", "WIDTH", "code_name", "header", "table_head", "table_line"]

WIDTH = 100  #: the terminal the default table and its header fit
NAMES = {"exact": "errors", "qsc": "p", "awgn": "Eb/N0 dB", "fsk": "Eb/N0 dB"}
CHANNEL_TEXT = {
    "exact": "exactly t symbol errors per frame",
    "qsc": "q-ary symmetric channel (symbol error probability p)",
    "awgn": "BPSK over AWGN, hard decisions, {m} bits per symbol",
    "fsk": "noncoherent 2^m-FSK (m the code's symbol bits), one tone per symbol, tone energies",
}
SOFT_AWGN = "BPSK over AWGN, {m} bits per symbol, LLRs 2y/sigma^2 and their hard decisions"

Record = dict[str, Any]
Column = tuple[str, int, Callable[[Record], str]]  # heading, width, the cell of a record


def header(run: Run, list_radius: int | None) -> list[str]:
    """The lines above the table: code, channel, radii, stopping rule.

    >>> print("\\n".join(header(Run(255, 223, "qsc"), None)))  # doctest: +ELLIPSIS
    RS(255, 223) over GF(2^8): classical radius 16
    the list decoder never runs for this code: decoding is classical here, both decoders' ...
    channel: q-ary symmetric channel (symbol error probability p); seed 0
    each point stops at 100 list-decoder frame errors or 1000000 frames (chunks of up to 8192)
"""
    t0 = classical_radius(run.n, run.k)
    name = code_name(run)
    if "list" not in run.decoders.split(","):
        text = [f"{name}: classical radius {t0}"]
    elif list_radius is None:
        text = [f"{name}: classical radius {t0}",
                "the list decoder never runs for this code: decoding is classical here, both "
                "decoders' columns agree"]
    else:
        P = radius_parameters(run.n, run.k, list_radius) if run.t_target == -1 else None
        how = f" (m={P[0]}, Ly={P[1]}, LQ={P[2]})" if P else f" (wu_decode, t_target {run.t_target})"
        text = [f"{name}: classical radius {t0}, list radius "
                f"{list_radius}{how}"]
    text += [
        f"channel: {_channel_text(run)}; seed {run.seed}",
        _stopping(run),
    ]
    if run.decoders != DEFAULT:
        text.append(f"decoders: {', '.join(run.decoders.split(','))}")
    if run.erasure_threshold:
        text += [f"erasures: a symbol with a bit's |y| < {run.erasure_threshold:g} is erased for "
                 "the classical decoder",
                 "errors-and-erasures tail: P(2e + f > n - k); the list decoder decodes the hard "
                 "decisions"]
    return [line for sentence in text
            for line in textwrap.wrap(sentence, WIDTH, break_on_hyphens=False)]


def code_name(run: Run) -> str:
    """The code and its field; for another code than rsl_engine's own, its convention and
    how the run named it.

    >>> code_name(Run(15, 5, "qsc"))
    'RS(15, 5) over GF(2^8)'
    >>> code_name(Run(63, 12, "qsc", code="jt65"))
    'RS(63, 12) over GF(2^6) modulo 0x43, alpha 2, first root alpha^3, message-first (jt65)'
    """
    text = f"RS({run.n}, {run.k}) over GF(2^{run.bits})"
    if not run.code:
        return text
    code = make_code(run.n, run.k, run.code)
    basis = "" if code.basis == "conventional" else f", {code.basis} basis"
    return (f"{text} modulo {code.prim:#x}, alpha {code.alpha}, first root alpha^{code.fcr}, "
            f"{code.layout}{basis} ({run.code})")


def _channel_text(run: Run) -> str:
    if run.channel == "awgn" and run.samples:
        return SOFT_AWGN.format(m=run.bits)
    return CHANNEL_TEXT[run.channel].format(m=run.bits)


def _stopping(run: Run) -> str:
    """Whose frame errors stop a point: the list decoder's in a run of both hard decoders
    (it never has more than the classical decoder), else every decoder's."""
    chunks = f"(chunks of up to {run.chunk})"
    if run.decoders == DEFAULT:
        return (f"each point stops at {run.max_errors} list-decoder frame errors or "
                f"{run.max_frames} frames {chunks}")
    return (f"each point stops once every decoder has {run.max_errors} frame errors, or at "
            f"{run.max_frames} frames {chunks}")


def _decoder(who: str, wide: bool, undetected: bool = False) -> list[Column]:
    """A decoder's columns; undetected adds its undetected errors (UE: wrong and flagged
    decoded), which the wide table always shows."""
    ue: list[Column] = [("UE", 5, lambda r: f"{r[f'{who}_undetected']}")]
    if not wide:
        return [("FE", 6, lambda r: f"{r[f'{who}_errors']}"),
                ("FER", 8, lambda r: f"{r[f'{who}_fer']:.2e}"), *(ue if undetected else [])]
    return [
        ("FE", 6, lambda r: f"{r[f'{who}_errors']}"),
        ("FER", 9, lambda r: f"{r[f'{who}_fer']:.3e}"), *ue,
        ("95% interval", 20,
         lambda r: f"[{r[f'{who}_fer_low']:8.2e}, {r[f'{who}_fer_high']:8.2e}]"),
        ("SER", 9, lambda r: f"{r[f'{who}_ser']:.3e}"),
        ("BER", 9, lambda r: f"{r[f'{who}_ber']:.3e}"),
    ]


def _value(run: Run) -> Callable[[Record], str]:
    if run.channel == "exact":
        return lambda r: f"{int(r['value'])}"
    if run.channel == "fsk":  # points given as SNR in 2500 Hz have long Eb/N0 values
        return lambda r: f"{r['value']:.5g}"
    return lambda r: f"{r['value']:g}"


def _groups(run: Run, list_radius: int | None, wide: bool) -> list[tuple[str, list[Column]]]:
    """The table's column groups, each a title and its columns."""
    exact = run.channel == "exact"
    t0, tl = classical_radius(run.n, run.k), "-" if list_radius is None else str(list_radius)
    lists: list[Column] = [(">1 cand", 7, lambda r: f"{r['list_multi']}")]
    if exact or wide:
        lists.insert(0, ("mean list", 9, lambda r: f"{r['mean_list']:.3f}"))
    speed: list[Column] = [("Mb/s", 6, lambda r: f"{r['mbps']:.2f}"),
                           ("elapsed", 7, lambda r: f"{r['seconds']:.1f}s")]
    if exact or wide:
        speed.insert(0, ("ms/word", 8, lambda r: f"{r['seconds_per_frame'] * 1e3:.3f}"))
    groups = [
        ("", [(NAMES[run.channel], 6 if exact else 8, _value(run)),
              ("frames", 9, lambda r: f"{r['frames']}")]),
        ("list decoder", _decoder("list", wide) + lists),
        ("classical decoder" if wide else "classical", _decoder("classical", wide)),
    ]
    if wide or not exact:  # the exact channel's tails are 0 or 1: below or beyond a radius
        tail_columns: list[Column] = [(f"P(>{t0})", 8, lambda r: f"{r['tail_classical']:.2e}")]
        # Without a list radius there is no list tail to name.
        if "list" in run.decoders.split(",") and list_radius is not None:
            tail_columns.append((f"P(>{tl})", 8, lambda r: "-" if r["tail_list"] is None
                                 else f"{r['tail_list']:.2e}"))
        groups.append(("binomial tails" if len(tail_columns) > 1 else "tail", tail_columns))
    if run.decoders != DEFAULT:
        groups[1:3] = _chosen(run, lists, wide)
    if run.soft:  # after the decoders: the frames a maximum-likelihood decoder errs on too
        groups.insert(1 + len(run.decoders.split(",")), (
            "ML bound", [("FE", 6, lambda r: f"{r['ml_bound']}"),
                         ("FER", 8, lambda r: f"{r['ml_fer']:.2e}")]))
    return [*groups, ("speed", speed)]


def _chosen(run: Run, lists: list[Column], wide: bool) -> list[tuple[str, list[Column]]]:
    """A group per decoder of the run, in its order, each with its time per frame."""
    groups = []
    for who in run.decoders.split(","):
        p = prefix(who)
        columns = _decoder(p, wide, undetected=True) + [
            ("ms/fr", 7, lambda r, p=p: f"{r[f'{p}_ms_per_frame']:.3f}")]
        if who == "list":
            columns += lists
        groups.append(({"list": "list decoder"}.get(who, who), columns))
    return groups


def _width(columns: list[Column]) -> int:
    return sum(width for _, width, _ in columns) + len(columns) - 1


def table_head(run: Run, list_radius: int | None, wide: bool = False) -> list[str]:
    """The two header lines of the table: group titles, column heads (widths as in table_line).

    >>> table_head(Run(31, 11, "qsc"), 12)[1].split()[:4]
    ['p', 'frames', '|', 'FE']
"""
    groups = _groups(run, list_radius, wide)
    titles = " | ".join(title.ljust(_width(columns)) for title, columns in groups)
    heads = " | ".join(" ".join(head.rjust(width) for head, width, _ in columns)
                       for _, columns in groups)
    return [titles.rstrip(), heads]


def table_line(run: Run, point: Point, wide: bool = False) -> str:
    """One finished point as a table line (the columns of table_head).

    >>> from rsl.sim import Counts
    >>> point = Point.of(0.25, Counts(frames=1000, list_errors=10, classical_errors=40), 2.0)
    >>> table_line(Run(31, 11, "qsc"), point).split("|")[:3]  # doctest: +NORMALIZE_WHITESPACE
    ['    0.25      1000 ', '     10 1.00e-02       0 ', '     40 4.00e-02 ']
"""
    rec = point.record(run)
    return " | ".join(" ".join(cell(rec).rjust(width) for _, width, cell in columns)
                      for _, columns in _groups(run, None, wide))
