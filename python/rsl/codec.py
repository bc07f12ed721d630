"""Systematic Reed–Solomon encoding over GF(2^8) in rsl_engine's layout, and an error channel.

A word is a list of field elements (integers 0–255), entry j the coefficient of x^j: the
n − k check symbols first, then the k message symbols from index n − k on. The generator
g(x) = (x + α^0)(x + α^1)…(x + α^(n−k−1)) has the roots that rsl_engine's syndromes test,
with α = 2 in the field GF(2)[x] / (x^8 + x^4 + x^3 + x^2 + 1).
"""

from __future__ import annotations

import operator
import random
from collections.abc import Iterable

__all__ = ["add_errors", "check_code", "encode", "generator", "gf_mul", "noisy_word"]

# EXP[i] = α^i, doubled so that EXP[LOG[a] + LOG[b]] needs no reduction modulo 255.
EXP = [0] * 510
LOG = [0] * 256
_x = 1
for _i in range(255):
    EXP[_i] = EXP[_i + 255] = _x
    LOG[_x] = _i
    _x = (_x << 1) ^ (0x11D if _x & 0x80 else 0)


def _integer(value: object, name: str) -> int:
    # operator.index takes what rsl_engine takes (ints, bools, numpy integers) and refuses
    # floats, which int() would truncate without a word.
    try:
        return operator.index(value)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{name} must be an integer, got {type(value).__name__}") from None


def _symbols(values: Iterable[int], name: str, noun: str) -> list[int]:
    """The entries of `values` as field elements 0..255; the errors name the argument and
    the index."""
    if isinstance(values, str):
        raise TypeError(f"{name} must be a sequence of integers, got str")
    try:
        items = list(values)
    except TypeError:
        raise TypeError(
            f"{name} must be a sequence of integers, got {type(values).__name__}"
        ) from None
    out = [_integer(s, f"{name}[{i}]") for i, s in enumerate(items)]
    for i, s in enumerate(out):
        if not 0 <= s <= 255:
            raise ValueError(f"{noun} symbols are field elements 0..255, {name}[{i}] is {s}")
    return out


def _mul(a: int, b: int) -> int:
    return 0 if a == 0 or b == 0 else EXP[LOG[a] + LOG[b]]


def gf_mul(a: int, b: int) -> int:
    """The product of two field elements.

    >>> gf_mul(128, 2)  # x^7 · x = x^8, reduced by 0x11d
    29
    >>> gf_mul(2, 142)  # 142 is the inverse of α
    1
    >>> gf_mul(256, 1)
    Traceback (most recent call last):
    ...
    ValueError: field elements are 0..255, got a=256
    """
    a, b = _integer(a, "a"), _integer(b, "b")
    for name, x in (("a", a), ("b", b)):
        if not 0 <= x <= 255:  # LOG[-1] would quietly read LOG[255]
            raise ValueError(f"field elements are 0..255, got {name}={x}")
    return _mul(a, b)


def check_code(n: int, k: int) -> None:
    """Raise ValueError unless 1 ≤ k ≤ n ≤ 255, the codes GF(2^8) has room for, and
    TypeError unless both are integers.

    >>> check_code(15, 5)
    >>> check_code(300, 5)
    Traceback (most recent call last):
    ...
    ValueError: need 1 <= k <= n <= 255, got n=300, k=5
    >>> check_code(15.0, 5)
    Traceback (most recent call last):
    ...
    TypeError: n must be an integer, got float
    """
    n, k = _integer(n, "n"), _integer(k, "k")
    if not 1 <= k <= n <= 255:
        raise ValueError(f"need 1 <= k <= n <= 255, got n={n}, k={k}")


def generator(nsym: int) -> list[int]:
    """g(x) = (x + α^0)(x + α^1)…(x + α^(nsym−1)), lowest degree first.

    >>> generator(2)  # (x + 1)(x + 2) = x^2 + 3x + 2
    [2, 3, 1]
    """
    nsym = _integer(nsym, "nsym")
    if not 0 <= nsym <= 254:
        raise ValueError(f"nsym is n - k, 0..254, got {nsym}")
    g = [1]
    for i in range(nsym):
        shifted = [0] + g  # x·g(x) + α^i·g(x)
        for j, c in enumerate(g):
            shifted[j] ^= _mul(c, EXP[i])
        g = shifted
    return g


def encode(n: int, k: int, msg: Iterable[int]) -> list[int]:
    """The codeword of a k-symbol message: x^(n−k)·m(x) + (x^(n−k)·m(x) mod g(x)).
    The symbols are integers (numpy integers too); anything else is a TypeError.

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
    check_code(n, k)
    n, k = operator.index(n), operator.index(k)
    message = _symbols(msg, "msg", "message")
    if len(message) != k:
        raise ValueError(f"the message has {len(message)} symbols, the code takes k={k}")
    nsym = n - k
    g = generator(nsym)
    r = [0] * nsym + message
    for d in range(n - 1, nsym - 1, -1):  # g is monic: cancel the top coefficient each time
        coef = r[d]
        if coef:
            for j, gj in enumerate(g):
                r[d - nsym + j] ^= _mul(coef, gj)
    return r[:nsym] + message


def add_errors(word: Iterable[int], t: int, rng: random.Random) -> list[int]:
    """A copy of the word with exactly t errors: t distinct random positions, each changed by
    a random non-zero value.

    >>> word = [0] * 10
    >>> noisy = add_errors(word, 3, random.Random(1))
    >>> sum(a != b for a, b in zip(word, noisy))
    3
    >>> add_errors(word, 11, random.Random(1))
    Traceback (most recent call last):
    ...
    ValueError: cannot put 11 errors in a word of 10 symbols
    """
    out = _symbols(word, "word", "word")
    t = _integer(t, "t")
    if not 0 <= t <= len(out):
        raise ValueError(f"cannot put {t} errors in a word of {len(out)} symbols")
    for p in rng.sample(range(len(out)), t):
        out[p] ^= rng.randrange(1, 256)
    return out


def noisy_word(n: int, k: int, t: int, rng: random.Random) -> tuple[list[int], list[int]]:
    """(message, received): a random message and its codeword hit by exactly t errors.

    >>> msg, received = noisy_word(15, 5, 6, random.Random(7))
    >>> len(msg), len(received), received[10:] != msg
    (5, 15, True)
    """
    check_code(n, k)
    t = _integer(t, "t")
    msg = [rng.randrange(256) for _ in range(k)]
    return msg, add_errors(encode(n, k, msg), t, rng)
