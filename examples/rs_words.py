"""Real Reed–Solomon words for the examples: a systematic encoder over GF(2^8), noisy words,
and the list decoder's success rate per number of errors.

Words are lists, entry j the coefficient of x^j: the n − k check symbols first, then the k
message symbols. The generator's roots are α^0 … α^(n−k−1), as the decoder expects.
"""

import os
import random
import tempfile

from rsl_engine import wu_decode, wu_params

EXP = [0] * 510
LOG = [0] * 256
_x = 1
for _i in range(255):
    EXP[_i] = EXP[_i + 255] = _x
    LOG[_x] = _i
    _x = (_x << 1) ^ (0x11D if _x & 0x80 else 0)


def mul(a: int, b: int) -> int:
    return 0 if a == 0 or b == 0 else EXP[LOG[a] + LOG[b]]


def generator(nsym: int) -> list[int]:
    """(x + α^0)(x + α^1)…(x + α^(nsym−1)), lowest degree first."""
    g = [1]
    for i in range(nsym):
        g = [0] + g
        for j in range(len(g) - 1):
            g[j] ^= mul(g[j + 1], EXP[i])
    return g


def encode(n: int, k: int, msg: list[int]) -> list[int]:
    """The codeword x^(n−k)·m(x) + (x^(n−k)·m(x) mod g(x))."""
    nsym = n - k
    g = generator(nsym)
    r = [0] * nsym + list(msg)
    for d in range(n - 1, nsym - 1, -1):  # g is monic: cancel the top coefficient each time
        if r[d]:
            c = r[d]
            for j, gj in enumerate(g):
                r[d - nsym + j] ^= mul(c, gj)
    return r[:nsym] + list(msg)


def noisy_word(n: int, k: int, errors: int, rng: random.Random):
    """(message, received): a random message's codeword with `errors` random symbols changed."""
    msg = [rng.randrange(256) for _ in range(k)]
    word = encode(n, k, msg)
    for p in rng.sample(range(n), errors):
        word[p] ^= rng.randrange(1, 256)
    return msg, word


def radius(n: int, k: int) -> int:
    """The list decoder's radius for the (n, k) code (it depends on n and k alone)."""
    return wu_params(n, k, 0, 0)["t"]


def success_table(n: int, k: int, words_per_t: int, seed: int = 1, t_from: int = 0):
    """Rows (t, fraction of words whose message is in the list, mean list size) for t errors,
    t from t_from up to the radius, decoded with t_target = −1. The trace goes to a scratch directory.
    """
    rng = random.Random(seed)
    rows = []
    here = os.getcwd()
    with tempfile.TemporaryDirectory() as tmp:
        os.chdir(tmp)
        try:
            for t in range(t_from, radius(n, k) + 1):
                hits = sizes = 0
                for _ in range(words_per_t):
                    msg, received = noisy_word(n, k, t, rng)
                    found = wu_decode(n, k, received, -1)
                    hits += msg in found
                    sizes += len(found)
                rows.append((t, hits / words_per_t, sizes / words_per_t))
        finally:
            os.chdir(here)
    return rows
