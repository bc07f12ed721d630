"""One word as a list of field elements (integers 0–255), entry j the coefficient of x^j: the
n − k check symbols first, then the k message symbols from index n − k on — rsl_engine's
layout. `encode` gives a message's codeword by the native encoder that ReedSolomon uses.
"""

from __future__ import annotations

from collections.abc import Iterable

import numpy as np

from . import _native
from .params import check_code, integer

__all__ = ["encode", "symbols"]


def symbols(values: Iterable[int], name: str, noun: str) -> list[int]:
    """The entries of `values` as field elements 0..255; the errors name the argument and
    the index.

    >>> symbols([1, 2, 300], "word", "word")
    Traceback (most recent call last):
    ...
    ValueError: word symbols are field elements 0..255, word[2] is 300
    """
    if isinstance(values, str):
        raise TypeError(f"{name} must be a sequence of integers, got str")
    try:
        items = list(values)
    except TypeError:
        raise TypeError(
            f"{name} must be a sequence of integers, got {type(values).__name__}"
        ) from None
    out = [integer(s, f"{name}[{i}]") for i, s in enumerate(items)]
    for i, s in enumerate(out):
        if not 0 <= s <= 255:
            raise ValueError(f"{noun} symbols are field elements 0..255, {name}[{i}] is {s}")
    return out


def encode(n: int, k: int, msg: Iterable[int]) -> list[int]:
    """The codeword of a k-symbol message: x^(n−k)·m(x) + (x^(n−k)·m(x) mod g(x)), with
    g(x) = (x + α^0)(x + α^1)…(x + α^(n−k−1)), α = 2 in GF(2^8) modulo 0x11d. The symbols
    are integers (numpy integers too); anything else is a TypeError.

    >>> encode(7, 3, [1, 2, 3])
    [161, 29, 145, 45, 1, 2, 3]
    >>> from rsl_engine import rs_syndromes
    >>> rs_syndromes(7, 3, encode(7, 3, [1, 2, 3]))
    [0, 0, 0, 0]
    >>> encode(7, 3, [1.5, 2, 3])
    Traceback (most recent call last):
    ...
    TypeError: msg[0] must be an integer, got float
    """
    n, k = check_code(n, k)
    message = symbols(msg, "msg", "message")
    if len(message) != k:
        raise ValueError(f"the message has {len(message)} symbols, the code takes k={k}")
    row = np.array([message], dtype=np.uint8)
    word: list[int] = _native.encode(n, k, row, 1)[0].tolist()
    return word
