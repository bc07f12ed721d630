"""rs_syndromes, berlekamp_massey and chien_search as Python sees them."""

import pytest
from hypothesis import given
from hypothesis import strategies as st

import gf_reference as ref
import words
from rsl_engine import berlekamp_massey, chien_search, peval, rs_syndromes

CODES = [(7, 3), (15, 5), (31, 25), (63, 31), (255, 223)]


@pytest.mark.parametrize(
    "n, k, received, syndromes",
    [
        (7, 3, [1, 0, 0, 0, 0, 0, 0], [1, 1, 1, 1]),
        (4, 2, [0, 1], [1, 2]),
        (5, 2, [0, 0, 1], [1, 4, 16]),
        (4, 2, [2, 3, 1, 0], [0, 0]),  # the generator (x + 1)(x + 2) is a codeword
        (5, 3, [0, 2, 3, 1], [0, 0]),
        (3, 3, [1, 2, 3], []),
        (5, 2, [], [0, 0, 0]),
        (4, 2, [256, 0], [256, 256]),  # received[0] enters whole, the rest by its low byte
        (4, 2, [0, 256], [0, 0]),
    ],
)
def test_rs_syndromes_table(n, k, received, syndromes):
    assert rs_syndromes(n, k, received) == syndromes


def test_rs_syndromes_past_255_continue_with_period_255():
    s = rs_syndromes(600, 0, [3, 1, 4, 1, 5])
    assert len(s) == 600
    assert s[255:510] == s[:255] and s[510:] == s[:90]


@given(st.lists(st.integers(-(2**31), 2**31 - 1), max_size=30), st.integers(0, 600))
def test_rs_syndromes_evaluate_as_peval_does(received, count):
    # Whatever the entries, S_i is peval(received, α^(i mod 255)).
    expected = [peval(received, ref.gf_pow(2, i % 255)) for i in range(count)]
    assert rs_syndromes(count + 7, 7, received) == expected


@pytest.mark.parametrize("n, k", [(2, 3), (0, 1), (2**31 - 1, -1), (2**20 + 1, 0), (2**31 - 1, 0)])
def test_rs_syndromes_negative_or_absurd_counts_raise(n, k):
    with pytest.raises(ValueError, match="^vector too long$"):
        rs_syndromes(n, k, [1])


@given(st.sampled_from(CODES), st.randoms(use_true_random=False))
def test_codewords_have_zero_syndromes(code, rng):
    n, k = code
    _, word = words.random_codeword(n, k, rng)
    assert rs_syndromes(n, k, word) == [0] * (n - k)


@pytest.mark.parametrize(
    "S, Lam, B",
    [
        ([], [1], [1]),
        ([0, 0, 0], [1], [0, 0, 0, 1]),
        ([7], [1, 7], [1]),
        ([0, 7], [1, 0, 7], [1]),
        ([256], [1], [1]),  # non-zero, but its low byte 0 makes the correction term 0
    ],
)
def test_berlekamp_massey_table(S, Lam, B):
    assert berlekamp_massey(S) == (Lam, B)


@pytest.mark.parametrize(
    "Lam, n, positions",
    [
        ([1], 255, []),
        ([0], 255, []),
        ([1, 1], 255, [0]),
        ([1, 1], 0, []),
        ([1, 1], -1, []),
        ([1, 2], 255, [1]),
        ([1, 2], 1, []),
        ([1, 1], 600, [0, 255, 510]),
        ([1, 1, 0, 1], 2**31 - 1, []),  # x^3 + x + 1 has no root in GF(2^8)
        ([1, 0, 0, 256], 255, []),  # degree 3 counted on the integers, the top term is 0
    ],
)
def test_chien_search_table(Lam, n, positions):
    assert chien_search(Lam, n) == positions


def test_chien_search_results_past_the_limit_raise():
    with pytest.raises(ValueError, match="^vector too long$"):
        chien_search([1, 1], 2**31 - 1)


@given(st.sampled_from(CODES), st.randoms(use_true_random=False))
def test_within_the_radius_the_locator_finds_the_error_positions(code, rng):
    n, k = code
    _, word = words.random_codeword(n, k, rng)
    positions = sorted(rng.sample(range(n), rng.randint(1, (n - k) // 2)))
    Lam, _ = berlekamp_massey(rs_syndromes(n, k, words.corrupt(word, positions, rng)))
    assert len(Lam) - 1 == len(positions)
    assert chien_search(Lam, n) == positions
    # Λ(x) = Π (1 + α^p·x) over the error positions.
    expected = [1]
    for p in positions:
        expected = ref.poly_mul(expected, [1, ref.gf_pow(2, p)])
    assert Lam == expected

