"""Decoding performance: encode random messages, add exactly t errors, decode, count.

rsl_engine.wu_decode appends a trace to ./debug.txt on every call, so every decode here runs
inside `trace_dir`, which moves the current directory to a temporary or chosen folder.
"""

from __future__ import annotations

import contextlib
import os
import random
import tempfile
import time
from collections.abc import Iterable, Iterator
from pathlib import Path
from typing import NamedTuple

from tqdm import tqdm

from rsl_engine import wu_decode, wu_params

from .codec import check_code, noisy_word

__all__ = ["Row", "classical_radius", "list_radius", "simulate", "trace_dir"]


class Row(NamedTuple):
    """One line of the success table."""

    errors: int  #: errors per word
    success: float  #: fraction of words whose sent message is in the list
    mean_list: float  #: mean number of candidates
    mean_seconds: float  #: mean time of one wu_decode call


def classical_radius(n: int, k: int) -> int:
    """⌊(n − k)/2⌋, the number of errors a classical decoder always corrects.

    >>> classical_radius(31, 11)
    10
    """
    return (n - k) // 2


def list_radius(n: int, k: int) -> int:
    """The list decoder's radius for the (n, k) code (wu_params' t; it depends on n and k only).

    >>> list_radius(31, 11)
    12
    """
    return int(wu_params(n, k, 0, 0)["t"])


@contextlib.contextmanager
def trace_dir(path: str | os.PathLike[str] | None = None) -> Iterator[Path]:
    """Run the body in `path` (created if missing), or in a temporary directory removed
    afterwards, so that wu_decode's ./debug.txt lands there; yields the directory.

    >>> from rsl_engine import wu_decode
    >>> with trace_dir() as d:
    ...     wu_decode(4, 2, [0, 0, 0, 0])
    ...     (d / "debug.txt").read_text()
    [[0, 0]]
    'wu_decode_cpp called with n=4, k=2, t_target=-1\\n'
    """
    here = os.getcwd()
    with contextlib.ExitStack() as stack:
        if path is None:
            where = Path(stack.enter_context(tempfile.TemporaryDirectory(prefix="rsl-trace-")))
        else:
            where = Path(path).resolve()
            where.mkdir(parents=True, exist_ok=True)
        os.chdir(where)
        try:
            yield where
        finally:
            os.chdir(here)


def _check_run(n: int, k: int, counts: list[int], words: int) -> None:
    check_code(n, k)
    if words < 1:
        raise ValueError(f"need at least one word per error count, got {words}")
    if any(not 0 <= t <= n for t in counts):
        raise ValueError(f"error counts must lie in 0..n = 0..{n}, got {counts}")


def simulate(
    n: int,
    k: int,
    errors: Iterable[int],
    words: int,
    seed: int = 0,
    t_target: int = -1,
    progress: bool = False,
) -> list[Row]:
    """For each error count t: `words` random messages, encoded, hit by exactly t errors and
    list decoded with `t_target`; with `progress`, a progress bar on a terminal's stderr.
    Call it inside `trace_dir` (every decode appends to ./debug.txt). The words of one t
    depend on (seed, n, k, t) alone, so a row does not change with the range around it.

    >>> with trace_dir():
    ...     for row in simulate(15, 5, [5, 6, 7], words=20, seed=1):
    ...         print(row.errors, row.success, row.mean_list)
    5 1.0 1.0
    6 1.0 1.0
    7 0.0 0.0
    """
    counts = list(errors)
    _check_run(n, k, counts, words)
    rows = []
    # disable=None: the bar shows only on a terminal, never in a log or a pipe.
    with tqdm(total=len(counts) * words, disable=None if progress else True, unit="word") as bar:
        for t in counts:
            rng = random.Random(f"{seed}:{n}:{k}:{t}")
            hits = found = 0
            seconds = 0.0
            bar.set_description(f"{t} errors")
            for _ in range(words):
                msg, received = noisy_word(n, k, t, rng)
                start = time.perf_counter()
                candidates = wu_decode(n, k, received, t_target)
                seconds += time.perf_counter() - start
                hits += msg in candidates
                found += len(candidates)
                bar.update()
            rows.append(Row(t, hits / words, found / words, seconds / words))
    return rows
