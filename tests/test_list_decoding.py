"""List decoding beyond the classical radius, on real words.

For each code, random messages are encoded and hit by exactly t errors for every t from 0 up
to the radius that wu_params reports. Up to ⌊(n − k)/2⌋ errors the sent message must be in the
list; beyond it the list decoder usually finds it too, and how often it does is measured (run
with -s to see the table; examples/list_decoding_table.py makes it with more words).
"""

import random

import pytest

import rs_codec
from rsl_engine import wu_decode, wu_params

pytestmark = pytest.mark.usefixtures("in_tmp_dir")

WORDS_PER_T = 10


def distance(a, b):
    return sum(x != y for x, y in zip(a, b))


# (n, k, least fraction of words beyond the classical radius whose message is in the list).
# (15, 7) gets no list decoding: its parameter search finds no solvable interpolation problem
# (ok is false at both radii), so only the classical path decides.
@pytest.mark.parametrize("n, k, floor", [(15, 5, 0.9), (15, 7, 0.0), (31, 11, 0.9), (31, 15, 0.9)])
def test_the_sent_message_is_in_the_list(n, k, floor):
    rng = random.Random(n * 100 + k)
    radius = wu_params(n, k, 0, 0)["t"]  # depends on n and k alone
    classical = (n - k) // 2
    table = []
    for t in range(radius + 1):
        hits = sizes = 0
        for _ in range(WORDS_PER_T):
            msg, word = rs_codec.random_codeword(n, k, rng)
            received = rs_codec.corrupt(word, rng.sample(range(n), t), rng)
            found = wu_decode(n, k, received, -1)
            assert all(len(c) == k for c in found) and len(set(map(tuple, found))) == len(found)
            # Every candidate is a codeword within the radius of the received word.
            assert all(distance(rs_codec.encode(n, k, c), received) <= radius for c in found)
            if t <= classical:
                assert msg in found, (t, received)
            hits += msg in found
            sizes += len(found)
        table.append((t, hits / WORDS_PER_T, sizes / WORDS_PER_T))
    print(f"\n({n}, {k}): t, message in the list, mean list size")
    for row in table:
        print("  %2d  %.2f  %.2f" % row)
    beyond = [frac for t, frac, _ in table if t > classical]
    assert beyond and min(beyond) >= floor
