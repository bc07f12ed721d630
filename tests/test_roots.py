"""Power-series roots of Q(x, y): Hensel lifting and the Roth–Ruckenstein search."""

import random

import pytest

from rsl_engine import hensel_series, pmul, rr_series

ZERO_Q_HENSEL_3 = [[a, 0, 0] for a in range(64)]
# (y + 3 + x)(y + 9 + 2x + x^2): two simple roots of Q(0, y).
TWO_SIMPLE = [[27, 15, 1, 1], [10, 3, 1], [1]]
# (y + 1 + 2x)(y + 1 + 3x): 1 is a double root of Q(0, y).
DOUBLE = [[1, 1, 6], [0, 1], [1]]
# (y + 1 + 2x + 3x^2)(y + 1 + 5x)(y + 7)
THREE = [[7, 21, 63, 45], [1, 18, 0, 15], [7, 7, 3], [1]]
# (y + 1)^2 (y + 1 + x): 1 is a triple root of Q(0, y).
TRIPLE = [[1, 1], [1], [1, 1], [1]]


@pytest.mark.parametrize(
    "Q, K, max_roots, result",
    [
        ([], 3, 64, []),
        ([[5, 7], [1]], 4, 0, []),
        ([[0]], 3, 64, ZERO_Q_HENSEL_3),
        ([[0]], 3, 300, [[a, 0, 0] for a in range(256)]),
        ([[5, 7], [1]], 4, 64, [[5, 7, 0, 0]]),
        (TWO_SIMPLE, 4, 64, [[3, 1, 0, 0], [9, 2, 1, 0]]),  # ascending constant term
        (TWO_SIMPLE, 4, 1, [[3, 1, 0, 0]]),  # the smallest roots are kept
        (DOUBLE, 3, 64, []),  # derivative vanishes and [1, 0, 0] is no root
        ([[4], [0], [1]], 3, 64, [[2, 0, 0]]),  # y^2 + 4: unlifted, but verifies
        ([[4, 1], [0], [1]], 3, 64, []),  # y^2 + x + 4
        (TWO_SIMPLE, 1, 64, [[3], [9]]),
        (TWO_SIMPLE, 0, 64, [[]]),  # empty series are all equal
        ([[3]], 0, 64, []),
        ([[0, 1, 1], [1]], 5, 64, [[0, 1, 1, 0, 0]]),  # y + x + x^2: trailing zeros kept
        ([[0], [1, 1]], 6, 64, [[0] * 6]),  # (1 + x)y: an exact constant root
        ([[1], [1, 1]], 6, 64, [[1] * 6]),  # 1/(1 + x), lifted through every doubling
        (THREE, 3, 64, [[7, 0, 0]]),  # the double root 1 yields nothing
        (TRIPLE, 3, 64, [[1, 0, 0]]),  # the double root's constant series is a true root
    ],
)
def test_hensel_series_table(Q, K, max_roots, result):
    assert hensel_series(Q, K, max_roots) == result


@pytest.mark.parametrize(
    "Q, K, max_br, result",
    [
        ([], 3, 256, []),
        ([[5, 7], [1]], 4, 0, []),
        ([[5, 7], [1]], 0, 256, [[]]),
        ([[5, 7], [1]], 4, 256, [[5, 7, 0, 0]]),
        ([[0, 0, 1], [1]], 3, 256, [[0, 0, 1]]),
        (TWO_SIMPLE, 4, 256, [[9, 2, 1, 0], [3, 1, 0, 0]]),  # largest candidate explored first
        (DOUBLE, 2, 256, [[1, 2], [1, 3]]),  # completed while the node is expanded: ascending
        (DOUBLE, 3, 256, [[1, 3, 0], [1, 2, 0]]),
        (THREE, 3, 256, [[7, 0, 0], [1, 5, 0], [1, 2, 3]]),
        (THREE, 3, 2, [[7, 0, 0], [1, 5, 0]]),
        ([[0]], 1, 256, [[a] for a in range(256)]),
        ([[0]], 1, 10, [[a] for a in range(10)]),
        ([[0]], 2, 256, [[a, 0] for a in range(256)]),  # every child transform is empty
        ([[0, 1]], 3, 256, []),  # Q = x: every child is the constant 1
        ([[3]], 3, 256, []),
        ([[1], [1, 1]], 5, 256, [[1] * 5]),
        (TRIPLE, 3, 256, [[1, 1, 0], [1, 0, 0]]),  # the triple root splits at depth 1
    ],
)
def test_rr_series_table(Q, K, max_br, result):
    assert rr_series(Q, K, max_br) == result


def test_defaults_are_64_roots_and_256_branches():
    assert hensel_series([[0]], 2) == hensel_series([[0]], 2, 64)
    assert len(hensel_series(Q=[[0]], K=2)) == 64
    assert rr_series([[0]], 1) == rr_series([[0]], 1, 256)
    assert len(rr_series(Q=[[0]], K=1, max_br=300)) == 256


# Out-of-range coefficients count by their low byte; an empty row is the zero polynomial.
@pytest.mark.parametrize(
    "Q, same_as",
    [
        ([[5 + 256, 7 - 512], [1 + 2**30]], [[5, 7], [1]]),
        ([[256]], [[0]]),
        ([[-256, 1]], [[0, 1]]),
        ([[], [1]], [[0], [1]]),
        ([[]], [[0]]),
        ([[1, 1, 6], [], [1, 256]], [[1, 1, 6], [0], [1]]),
    ],
)
@pytest.mark.parametrize("finder", [hensel_series, rr_series])
def test_coefficients_count_by_low_byte_and_empty_rows_are_zero(finder, Q, same_as):
    assert finder(Q, 3) == finder(same_as, 3)


@pytest.mark.parametrize(
    "call",
    [
        # A negative max_roots fails whatever Q holds, once Q has a row.
        lambda: hensel_series([[3]], 2, -1),
        lambda: hensel_series([[5, 7], [1]], 2, -(2**31)),
        # A negative K fails once a starting root is retained.
        lambda: hensel_series([[5, 7], [1]], -1),
        lambda: hensel_series([[0]], -(2**31), 1),
        # A negative K fails when the root node is popped, roots or not.
        lambda: rr_series([[3]], -1),
        lambda: rr_series([[5, 7], [1]], -(2**31), 1),
    ],
)
def test_negative_sizes_are_length_errors(call):
    with pytest.raises(ValueError, match="^vector too long$"):
        call()


@pytest.mark.parametrize(
    "call",
    [
        lambda: hensel_series([], 2, -1),
        lambda: hensel_series([[3]], -1),  # no starting root
        lambda: hensel_series([[0]], -1, 0),  # none retained
        lambda: rr_series([], -1),
        lambda: rr_series([[3]], -1, 0),  # the loop ends before the first pop
    ],
)
def test_negative_sizes_that_are_never_used_give_nothing(call):
    assert call() == []


@pytest.mark.parametrize(
    "call",
    [
        # 64 series of 2^31 - 1 coefficients: the result is sized before anything is lifted.
        lambda: hensel_series([[0]], 2**31 - 1),
        lambda: hensel_series([[0]], 2**23 + 1, 2),  # just over 2^24 coefficients
        # 1/(1 + x) never ends: lifting it to 2^20 terms would take hours.
        lambda: hensel_series([[1], [1, 1]], 2**20),
        lambda: rr_series([[0]], 2**31 - 1),  # the first candidate completes at once
        lambda: rr_series([[0]], 2**23 + 1, 2),
        # Node polynomials that grow at every level of a 2001-deep search: seconds of work.
        lambda: rr_series([[0] + [-3] * 27] + [[-3] * 28] * 12, 2001, 33),
        # A single branch as deep as K: each node copies its prefix.
        lambda: rr_series([[1], [1, 1]], 2**31 - 1),
    ],
)
def test_calls_that_cannot_be_served_raise_memory_error(call):
    with pytest.raises(MemoryError):
        call()


def test_huge_k_is_fine_when_nothing_is_built():
    assert hensel_series([[3]], 2**31 - 1) == []
    assert rr_series([[3]], 2**31 - 1) == []
    assert rr_series([[0, 1]], 2**31 - 1) == []
    assert hensel_series([[5, 7], [1]], 2**20) == [[5, 7] + [0] * (2**20 - 2)]


# Bivariate helpers built from pmul only: Q(x, y) as rows Q[j] of y^j.
def _add(a, b):
    r = [0] * max(len(a), len(b))
    for i, c in enumerate(a):
        r[i] ^= c
    for i, c in enumerate(b):
        r[i] ^= c
    while len(r) > 1 and r[-1] == 0:
        r.pop()
    return r or [0]


def _times_linear(Q, f):
    """Q(x, y)·(y + f(x))."""
    rows = [[0]] * (len(Q) + 1)
    for j, row in enumerate(Q):
        rows[j] = _add(rows[j], pmul(row, f))
        rows[j + 1] = _add(rows[j + 1], row)
    return rows


def _subst_mod(Q, s, K):
    """Q(x, s(x)) mod x^K by Horner's rule in y."""
    acc = [0]
    for row in reversed(Q):
        acc = _add(pmul(acc, s)[:K], row[:K])
    return acc[:K] if K else [0]


def _random_factors(rng, count, distinct_constants):
    while True:
        fs = [[rng.randrange(256) for _ in range(rng.randint(1, 4))] for _ in range(count)]
        constants = [f[0] for f in fs]
        if len({tuple(f) for f in fs}) == count and (
            not distinct_constants or len(set(constants)) == count
        ):
            return fs


def _truncated(f, K):
    return (f + [0] * K)[:K]


@pytest.mark.parametrize("seed", range(30))
def test_products_of_linear_factors_give_back_their_roots(seed):
    rng = random.Random(seed)
    K = rng.randint(1, 7)
    # Distinct constant terms: both finders.
    fs = _random_factors(rng, rng.randint(1, 5), distinct_constants=True)
    Q = [[1]]
    for f in fs:
        Q = _times_linear(Q, f)
    expected = [_truncated(f, K) for f in sorted(fs, key=lambda f: f[0])]
    assert hensel_series(Q, K) == expected
    assert sorted(rr_series(Q, K)) == sorted(expected)
    for s in expected:
        assert _subst_mod(Q, s, K) == [0]

    # Shared constant terms: only the search sees through the repeated root.
    fs = _random_factors(rng, rng.randint(2, 5), distinct_constants=False)
    for f in fs[1:]:
        f[0] = fs[0][0]
    Q = [[1]]
    for f in fs:
        Q = _times_linear(Q, f)
    found = rr_series(Q, K)
    assert sorted(found) == sorted(map(list, {tuple(_truncated(f, K)) for f in fs}))
    for s in found:
        assert _subst_mod(Q, s, K) == [0]
