"""recover_from_series: from one power-series root of Q(x, y) to message candidates."""

import random

import pytest

import words
from rsl_engine import berlekamp_massey, recover_from_series, rs_syndromes

# The worked decode: the codeword of [68, 32, 130, 60, 253] (n = 15, k = 5) with errors at
# positions 3, 6, 7, 10, 12 and 13, its Berlekamp–Massey pair, and the series root that Q gives.
N, K = 15, 5
RECEIVED = [141, 166, 109, 130, 165, 247, 38, 79, 146, 133, 161, 32, 155, 52, 253]
MSG = [68, 32, 130, 60, 253]
SERIES = [104, 244, 67, 69, 225]
LAM = [1, 51, 58, 136, 235, 38]
B = [0, 1, 200, 171, 13, 206]


def recover(n=N, k=K, s=SERIES, Lam=LAM, B=B, L_Lam=5, L_xB=6, t=6, ignored=0, received=RECEIVED):
    return recover_from_series(n, k, s, Lam, B, L_Lam, L_xB, t, ignored, received)


@pytest.mark.parametrize("ignored", [0, -1, 2**31 - 1])
def test_the_window_series_and_pade_pairs_each_recover_the_message(ignored):
    # All three pairs are 104/(1 + 197x): Λ·λ + x·B·β has the six error positions as roots.
    assert recover(ignored=ignored) == [MSG] * 3


@pytest.mark.parametrize(
    "change, result",
    [
        ({"t": 5}, []),  # a locator with six roots is more than t = 5 allows
        ({"t": 7}, [MSG] * 2),  # u = 4 coefficients after w1 = 2 are more than the series has
        ({"s": SERIES[:1]}, []),  # 104 alone: λ = 1, a locator without the error positions
        ({"n": 13}, []),  # position 13 lies outside the code: one root short of the degree
        ({"received": RECEIVED[:9]}, []),  # shorter than n − k: nothing to correct
        ({"k": 16}, ValueError),  # the syndromes of a code with k > n
    ],
)
def test_a_pair_gives_a_message_only_when_its_locator_fits_the_word(change, result):
    if result is ValueError:
        with pytest.raises(ValueError, match="^vector too long$"):
            recover(**change)
    else:
        assert recover(**change) == result


def test_an_empty_series_tries_the_classical_locator_twice():
    # Five errors: Λ itself has its five roots among the positions, and the empty series stands
    # for λ = 1, β = 0 in both the whole-series pair and the one Padé pair.
    rng = random.Random(3)
    msg, word = words.random_codeword(N, K, rng)
    received = words.corrupt(word, [1, 4, 8, 9, 14], rng)
    Lam, Bp = berlekamp_massey(rs_syndromes(N, K, received))
    assert recover(s=[], Lam=Lam, B=Bp, L_Lam=5, L_xB=len(Bp), received=received) == [msg] * 2


@pytest.mark.parametrize(
    "change",
    [
        # Values outside 0…255 take part by their low bytes: the same field elements.
        {"s": [c + 256 for c in SERIES]},
        {"s": [c - 512 for c in SERIES]},
        {"Lam": [c + 256 * 7 for c in LAM]},
        {"B": [c | 2**30 for c in B] + [256]},
    ],
)
def test_values_outside_the_field_are_read_by_their_low_bytes(change):
    assert recover(**change) == [MSG] * 3


# Bits past the field in the word: entry 0's stay in every syndrome of a corrected word, which
# is then no codeword; a check symbol's are dropped; a message symbol's come back whole.
@pytest.mark.parametrize(
    "position, bits, result",
    [
        (0, 256, []),
        (3, 512, [MSG] * 3),
        (14, 256, [MSG[:4] + [253 + 256]] * 3),
    ],
)
def test_bits_past_the_field_in_the_received_word(position, bits, result):
    received = list(RECEIVED)
    received[position] ^= bits
    assert recover(received=received) == result


@pytest.mark.parametrize(
    "change",
    [
        {"n": 15 + 255},  # every root found twice: twelve positions for a degree-6 locator
        {"n": 2**31 - 1},
        {"n": 0},
        {"n": -(2**31)},
        {"t": 2**31 - 1, "L_Lam": -(2**31), "L_xB": -(2**31)},  # 32-bit bounds that wrap
        {"t": -(2**31), "L_Lam": 2**31 - 1, "L_xB": 2**31 - 1},
        {"s": [256] * 40},  # all zero as bytes
        {"s": list(range(3000))},  # a long series: Euclid and Berlekamp–Massey end
        {"Lam": [], "B": []},
        {"Lam": [0], "B": [0]},
        {"received": []},
    ],
)
def test_out_of_range_sizes_and_bounds_end_without_faults(change):
    result = recover(**change)
    assert isinstance(result, list)
    assert all(c == MSG for c in result)
