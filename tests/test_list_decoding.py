"""List decoding beyond the classical radius, on real words.

For each code, random messages are encoded and hit by exactly t errors for every t from 0 up
to the radius that wu_params reports. Up to ⌊(n − k)/2⌋ errors the sent message must be in the
list; beyond it the list decoder usually finds it too, and how often it does is measured (run
with -s to see the table; examples/list_decoding_table.py makes it with more words).
"""

import math
import random

import pytest

import gf_reference as ref
import words
from rsl import encode
from rsl_engine import (
    berlekamp_massey,
    build_interp,
    monomial_list,
    nullspace,
    rs_syndromes,
    wu_decode,
    wu_params,
)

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
            msg, word = words.random_codeword(n, k, rng)
            received = words.corrupt(word, rng.sample(range(n), t), rng)
            found = wu_decode(n, k, received, -1)
            assert all(len(c) == k for c in found) and len(set(map(tuple, found))) == len(found)
            # Every candidate is a codeword within the radius of the received word.
            assert all(distance(encode(n, k, c), received) <= radius for c in found)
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


# The decoder finds its nullspace without building the matrix; the matrix built and eliminated
# through the Python-visible kernels must have the size it reports in its trace, word by word.
@pytest.mark.parametrize("n, k, errors", [(15, 5, 6), (15, 3, 9), (31, 11, 12), (10, 2, 7)])
def test_the_traced_nullspace_size_is_that_of_the_dense_kernel(in_tmp_dir, n, k, errors):
    rng = random.Random(n * 100 + errors)
    checked = 0
    for _ in range(12):
        _, word = words.random_codeword(n, k, rng)
        word = words.corrupt(word, rng.sample(range(n), errors), rng)
        (in_tmp_dir / "debug.txt").unlink(missing_ok=True)
        wu_decode(n, k, word, -1)
        lines = (in_tmp_dir / "debug.txt").read_text().splitlines()
        record = [line for line in lines if "Ns.size()" in line]
        if not record:
            continue
        Lam, B = berlekamp_massey(rs_syndromes(n, k, word))
        P = wu_params(n, k, len(Lam) - 1, len(B) - 1, -1)
        if not P["ok"]:
            t_alt = math.floor(n - math.sqrt((k - 1) * n) - 1e-9)
            P = wu_params(n, k, len(Lam) - 1, len(B) - 1, t_alt)
        xs, ys, inf = [], [], []
        for p in range(n):
            x = ref.gf_pow(142, p)  # α^(−p)
            d = ref.gf_mul(x, ref.poly_eval(B, x))
            xs.append(x)
            inf.append(d == 0)
            ys.append(0 if d == 0 else ref.gf_mul(ref.poly_eval(Lam, x), ref.gf_pow(d, 254)))
        mons = monomial_list(P["Ly"], P["LQ"], P["w"])
        M = build_interp(xs, ys, inf, P["m"], mons, P["Ly"])
        Ns = nullspace([row for row in M if any(row)])
        assert record[0] == (
            f"rows: {len(M)}, max_c: {P['m'] * (P['m'] + 1) // 2 * n}, nu: {len(mons)}, "
            f"Ns.size(): {len(Ns)}"
        )
        checked += 1
    assert checked >= 6
