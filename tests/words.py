"""Random codewords and error patterns for the tests, encoded by the package (rsl.encode),
whose encoder test_codec checks against reedsolo."""

import random

from rsl import encode


def random_codeword(n: int, k: int, rng: random.Random) -> tuple[list[int], list[int]]:
    msg = [rng.randrange(256) for _ in range(k)]
    return msg, encode(n, k, msg)


def corrupt(word: list[int], positions, rng: random.Random) -> list[int]:
    """The word with a non-zero error added at each of the given positions."""
    out = list(word)
    for p in positions:
        out[p] ^= rng.randrange(1, 256)
    return out
