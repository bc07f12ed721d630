"""The success table of the list decoder: encode random messages, add exactly t errors, decode
one word at a time with rsl_engine.wu_decode, count.

wu_decode appends a trace to ./debug.txt on every call, so every decode here runs inside
`trace_dir`, which moves the current directory to a temporary or chosen folder.
"""

from __future__ import annotations

import random
import time
from collections.abc import Iterable
from typing import NamedTuple

from tqdm import tqdm

from rsl_engine import wu_decode

from ..channels import noisy_word
from ..params import check_code

__all__ = ["Row", "check_run", "simulate"]


class Row(NamedTuple):
    """One line of the success table."""

    errors: int  #: errors per word
    success: float  #: fraction of words whose sent message is in the list
    mean_list: float  #: mean number of candidates
    mean_seconds: float  #: mean time of one wu_decode call


def check_run(n: int, k: int, counts: list[int], words: int) -> None:
    """ValueError unless the code, the error counts and the number of words make a table.

    >>> check_run(15, 5, [3, 16], 10)
    Traceback (most recent call last):
    ...
    ValueError: error counts must lie in 0..n = 0..15, got [3, 16]
    """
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

    >>> from rsl import trace_dir
    >>> with trace_dir():
    ...     for row in simulate(15, 5, [5, 6, 7], words=20, seed=1):
    ...         print(row.errors, row.success, row.mean_list)
    5 1.0 1.0
    6 1.0 1.0
    7 0.0 0.0
    """
    counts = list(errors)
    check_run(n, k, counts, words)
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
