"""The parameters every entry point takes, each checked in one place: the code (n, k) and its
radii, thread counts and t_target.

rsl_engine.wu_decode takes n = k (the word is its own message); rsl refuses it, as the native
batch code does: with no check symbols there is nothing to decode.

>>> check_code(15, 5)
(15, 5)
>>> classical_radius(15, 5), list_radius(15, 5), list_decodable(15, 5)
(5, 7, True)
"""

from __future__ import annotations

import functools
import operator
import os
from collections.abc import Callable

from . import _native

__all__ = [
    "check_code",
    "check_t_target",
    "check_threads",
    "classical_radius",
    "integer",
    "LIST_BUDGET",
    "list_decodable",
    "list_radius",
    "max_radius",
    "radius_parameters",
    "wu_decodable",
    "wu_radius",
]


def integer(value: object, name: str) -> int:
    """value as an int, or TypeError naming the argument.

    operator.index takes what rsl_engine takes (ints, bools, numpy integers) and refuses
    floats, which int() would truncate without a word.

    >>> integer(7.0, "n")
    Traceback (most recent call last):
    ...
    TypeError: n must be an integer, got float
    """
    try:
        return operator.index(value)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{name} must be an integer, got {type(value).__name__}") from None


def check_code(n: int, k: int) -> tuple[int, int]:
    """(n, k) as ints when 2 ≤ n ≤ 255 and 1 ≤ k ≤ n − 1, else ValueError (TypeError for a
    non-integer). Every rsl entry point that takes a code asks this function.

    >>> check_code(256, 10)
    Traceback (most recent call last):
    ...
    ValueError: n must be in 2..255, got 256
    >>> check_code(15, 15)
    Traceback (most recent call last):
    ...
    ValueError: k must be in 1..n-1 = 1..14 for n=15, got 15
    """
    n, k = integer(n, "n"), integer(k, "k")
    if not 2 <= n <= 255:
        raise ValueError(f"n must be in 2..255, got {n}")
    if not 1 <= k <= n - 1:
        raise ValueError(f"k must be in 1..n-1 = 1..{n - 1} for n={n}, got {k}")
    return n, k


def classical_radius(n: int, k: int) -> int:
    """⌊(n − k)/2⌋, the number of errors a classical decoder always corrects.

    >>> classical_radius(31, 11)
    10
    """
    n, k = check_code(n, k)
    return (n - k) // 2


#: The predicted seconds per word, on one core, that the default list radius may cost.
LIST_BUDGET: float = _native.list_budget()


def list_radius(n: int, k: int) -> int:
    """The radius decode lists every codeword within by default: the largest whose predicted
    cost per word on one core stays within LIST_BUDGET (30 ms), at least the classical radius.
    The prediction is the dearest Berlekamp–Massey outcome a word can reach at that radius, so
    the budget holds for words with any number of errors, not only for those at the radius.

    >>> list_radius(31, 11), list_radius(255, 223)
    (13, 16)
    """
    return _cached(_native.list_radius, *check_code(n, k))


def list_decodable(n: int, k: int) -> bool:
    """Whether decode lists beyond the classical radius by default (list_radius is past it);
    when not, decode finds the classical candidate alone.

    >>> list_decodable(31, 11), list_decodable(255, 223)
    (True, False)
    """
    return list_radius(n, k) > classical_radius(n, k)


def max_radius(n: int, k: int) -> int:
    """The largest radius decode(words, radius=r) takes: below n − √(n(k − 1)) and at most
    n − k, at least the classical radius. Radii between list_radius and max_radius may cost
    more than LIST_BUDGET a word, and are refused past a few seconds a word (or past the
    decoder's memory or root search bounds) with a ValueError naming the cost.

    >>> max_radius(255, 127)
    75
    """
    return _cached(_native.max_radius, *check_code(n, k))


# Asked of every code object made, and a few milliseconds for the longest codes: each code's
# radii are worked out once. Checked first, since 15.0 hashes as 15 does.
@functools.cache
def _cached(fact: Callable[[int, int], int], n: int, k: int) -> int:
    return int(fact(n, k))


def radius_parameters(n: int, k: int, r: int) -> tuple[int, int, int] | None:
    """(m, Ly, LQ): the multiplicity and degree bounds decode(words, radius=r) interpolates
    with on almost every word beyond the classical radius; None up to it (classical decoding)
    or past max_radius.

    >>> radius_parameters(255, 127, 74), radius_parameters(255, 127, 64)
    ((6, 21, 232), None)
    """
    found = _native.radius_params(*check_code(n, k), integer(r, "r"))
    return None if found is None else found[:3]


def wu_radius(n: int, k: int) -> int:
    """rsl_engine.wu_decode's list radius (wu_params(n, k, 0, 0)["t"]): what its t_target
    values are measured against.

    >>> wu_radius(31, 11), wu_radius(255, 127)
    (12, 75)
    """
    return int(_native.wu_radius(*check_code(n, k)))


def wu_decodable(n: int, k: int) -> bool:
    """Whether wu_decode's list path can ever run for the code; when not, it decodes
    classically.

    >>> wu_decodable(31, 11), wu_decodable(255, 223)
    (True, False)
    """
    return bool(_native.wu_decodable(*check_code(n, k)))


# The native batch functions count threads in an unsigned 32-bit integer.
MAX_THREADS = 2**32 - 1


def check_threads(threads: int | None) -> int:
    """A thread count: None is every core.

    >>> check_threads(0)
    Traceback (most recent call last):
    ...
    ValueError: threads must be at least 1, got 0
    """
    if threads is None:
        return os.cpu_count() or 1
    count = operator.index(threads)
    if count < 1:
        raise ValueError(f"threads must be at least 1, got {count}")
    if count > MAX_THREADS:
        raise ValueError(f"threads must be in 1..{MAX_THREADS}, got {count}")
    return count


def check_t_target(t_target: int) -> int:
    """t_target as the decoder takes it: a 32-bit integer.

    >>> check_t_target(2**31)
    Traceback (most recent call last):
    ...
    ValueError: t_target must fit in 32 bits, got 2147483648
    """
    t = operator.index(t_target)
    if not -2**31 <= t < 2**31:
        raise ValueError(f"t_target must fit in 32 bits, got {t}")
    return t
