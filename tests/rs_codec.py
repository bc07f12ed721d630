"""A systematic Reed–Solomon encoder over GF(2^8) for the tests, built on gf_reference alone.

Codewords are lists, entry j the coefficient of x^j: the n − k check symbols first, then the
k message symbols from index n − k on. The generator's roots are α^0 … α^(n−k−1).
"""

import random

from gf_reference import gf_mul

EXP = [0] * 510
LOG = [0] * 256
_x = 1
for _i in range(255):
    EXP[_i] = EXP[_i + 255] = _x
    LOG[_x] = _i
    _x = gf_mul(_x, 2)


def mul(a: int, b: int) -> int:
    return 0 if a == 0 or b == 0 else EXP[LOG[a] + LOG[b]]


def generator(nsym: int) -> list[int]:
    """(x + α^0)(x + α^1)…(x + α^(nsym−1)), lowest degree first."""
    g = [1]
    for i in range(nsym):
        shifted = [0] + g
        for j, c in enumerate(g):
            shifted[j] ^= mul(c, EXP[i])
        g = shifted
    return g


def encode(n: int, k: int, msg: list[int]) -> list[int]:
    """The codeword x^(n−k)·m(x) + (x^(n−k)·m(x) mod g(x))."""
    assert len(msg) == k
    nsym = n - k
    g = generator(nsym)
    r = [0] * nsym + list(msg)
    for d in range(n - 1, nsym - 1, -1):  # g is monic: cancel the top coefficient each time
        coef = r[d]
        if coef:
            for j, gj in enumerate(g):
                r[d - nsym + j] ^= mul(coef, gj)
    return r[:nsym] + list(msg)


def corrupt(word: list[int], positions, rng: random.Random) -> list[int]:
    """The word with a non-zero error added at each of the given positions."""
    out = list(word)
    for p in positions:
        out[p] ^= rng.randrange(1, 256)
    return out


def random_codeword(n: int, k: int, rng: random.Random) -> tuple[list[int], list[int]]:
    msg = [rng.randrange(256) for _ in range(k)]
    return msg, encode(n, k, msg)
