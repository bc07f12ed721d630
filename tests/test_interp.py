import random

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import gf_reference as ref
from rsl_engine import build_interp, monomial_list, nullspace, vec_to_Q

I32_MAX = 2**31 - 1


# ---- monomial_list ---------------------------------------------------------------------------


@pytest.mark.parametrize(
    "Ly, LQ, w, monomials",
    [
        (1, 3, 2, [(0, 0), (1, 0), (2, 0), (3, 0), (0, 1), (1, 1)]),
        (2, 2, 1, [(0, 0), (1, 0), (2, 0), (0, 1), (1, 1), (0, 2)]),
        (-1, 5, 0, []),
        (3, -1, 0, []),
        (3, 1, 1, [(0, 0), (1, 0), (0, 1)]),  # y^2, y^3 have no monomial
        (1, 0, -2, [(0, 0), (0, 1), (1, 1), (2, 1)]),
        # r = LQ − w·i wraps in 32 bits: at i = 2, −2(2^31 − 1) is 2.
        (2, 0, I32_MAX, [(0, 0), (0, 2), (1, 2), (2, 2)]),
    ],
)
def test_monomial_list_table(Ly, LQ, w, monomials):
    assert monomial_list(Ly, LQ, w) == monomials


@pytest.mark.parametrize("Ly, LQ, w", [(0, 4, 7), (5, 3, 0), (4, 9, 2), (3, 2, -3)])
def test_monomial_list_is_the_weighted_support_in_order(Ly, LQ, w):
    want = [(j, i) for i in range(Ly + 1) for j in range(LQ - w * i + 1)]
    assert monomial_list(Ly, LQ, w) == want


@pytest.mark.parametrize(
    "Ly, LQ, w",
    [
        (I32_MAX, -1, 1),  # every bound negative: 2^31 rows, none visited one by one
        (I32_MAX, -5, 0),
        (I32_MAX, -(2**31), -1),  # r climbs by 1 from −2^31: a run of 2^31 negatives, skipped
    ],
)
def test_monomial_list_with_huge_ly_and_no_monomials_returns_at_once(Ly, LQ, w):
    assert monomial_list(Ly, LQ, w) == []


@pytest.mark.parametrize("Ly, LQ, w", [(I32_MAX, I32_MAX, 0), (0, I32_MAX, 0), (6000, 6000, 0)])
def test_monomial_list_too_large_is_a_memory_error(Ly, LQ, w):
    with pytest.raises(MemoryError):
        monomial_list(Ly, LQ, w)


# ---- build_interp ----------------------------------------------------------------------------


def hasse_row(x, y, i, j, mons):
    """(i, j) Hasse derivatives of the monomials at (x, y): C(X,i)·C(Y,j)·x^(X−i)·y^(Y−j)."""
    out = []
    for X, Y in mons:
        odd = X >= i and Y >= j and X & i == i and Y & j == j
        out.append(ref.gf_mul(ref.gf_pow(x, X - i), ref.gf_pow(y, Y - j)) if odd else 0)
    return out


def test_build_interp_finite_points_are_hasse_derivatives():
    mons = monomial_list(4, 9, 2) + [(-1, 0), (2, -3)]  # negative members: columns stay 0
    xs, ys, m = [3, 0, 255, 7], [9, 4, 0, 200], 3
    want = [
        hasse_row(x, y, i, j, mons) for x, y in zip(xs, ys) for i in range(m) for j in range(m - i)
    ]
    assert build_interp(xs, ys, [False] * 4, m, mons, 4) == want


def test_build_interp_coordinates_by_low_byte():
    mons = monomial_list(2, 4, 1)
    assert build_interp([3 + 256, -253], [-1, 9 + 512], [0, 0], 2, mons, 2) == build_interp(
        [3, 3], [255, 9], [0, 0], 2, mons, 2
    )


def test_build_interp_large_exponents_reduce_mod_255():
    mons = [(300, 0), (255, 1), (0, 2**31 - 1), (1000, 0)]
    rows = build_interp([2, 0], [5, 0], [False, False], 1, mons, 2**31 - 1)
    assert rows == [
        [ref.gf_pow(2, 45), 5, ref.gf_pow(5, (2**31 - 1) % 255), ref.gf_pow(2, 1000 % 255)],
        [0, 0, 0, 0],
    ]


@pytest.mark.parametrize(
    "m, Ly, rows",
    [
        # Row (i, j) holds x^(X−i) at the monomials with Y = Ly − j and C(X, i) odd.
        (1, 1, [[0, 0, 0, 1, 3, 5]]),
        (2, 1, [[0, 0, 0, 1, 3, 5], [1, 3, 5, 0, 0, 0], [0, 0, 0, 0, 1, 0]]),
        (2, 0, [[1, 3, 5, 0, 0, 0], [0, 1, 0, 0, 0, 0]]),  # (0, 1) has j > Ly: no row
        (1, -1, []),
    ],
)
def test_build_interp_point_at_infinity(m, Ly, rows):
    mons = [(0, 0), (1, 0), (2, 0), (0, 1), (1, 1), (2, 1)]
    assert build_interp([3], [77], [True], m, mons, Ly) == rows


def test_build_interp_missing_ys_and_flags_are_finite_points_at_y_0():
    mons = monomial_list(2, 3, 1)
    xs = [5, 6, 7]
    assert build_interp(xs, [9], [], 2, mons, 2) == build_interp(
        xs, [9, 0, 0], [False] * 3, 2, mons, 2
    )


@pytest.mark.parametrize(
    "xs, m, mons",
    [([1, 2], 3, []), ([], 3, [(0, 0)]), ([1], 0, [(0, 0)]), ([1], -4, [(0, 0)])],
)
def test_build_interp_degenerate_sizes_give_no_rows(xs, m, mons):
    assert build_interp(xs, [0] * len(xs), [False] * len(xs), m, mons, 1) == []


@pytest.mark.parametrize(
    "npts, m, mons",
    [
        (1, 10**5, [(0, 0)]),  # 5·10^9 rows
        (1, 2**31 - 1, [(0, 0)]),
        (3000, 200, [(0, 0)] * 3),
        (1, 2001, [(-3, -3)]),  # 2·10^6 rows of one entry: seconds under the sanitizers
    ],
)
def test_build_interp_absurd_sizes_are_memory_errors(npts, m, mons):
    with pytest.raises(MemoryError):
        build_interp([1] * npts, [1] * npts, [False] * npts, m, mons, 1)


def test_build_interp_worked_decoder_problem():
    # n = 15: Λ = [1, 51, 58, 136, 235, 38], B = [0, 1, 200, 171, 13, 206], x = α^(−p).
    Lam, B = [1, 51, 58, 136, 235, 38], [0, 1, 200, 171, 13, 206]
    xs, ys = [], []
    for p in range(15):
        x = ref.gf_pow(142, p)
        d = ref.gf_mul(x, ref.poly_eval(B, x))
        ys.append(ref.gf_mul(ref.poly_eval(Lam, x), ref.gf_pow(d, 254)))
        xs.append(x)
    mons = monomial_list(7, 10, -1)
    M = build_interp(xs, ys, [False] * 15, 3, mons, 7)
    assert (len(mons), len(M)) == (116, 90)
    Ns = nullspace(M)
    assert len(Ns) == 26
    # Q(x, s(x)) = 0 mod x^5 for the series root s the decoder goes on to find.
    Q, s, K = vec_to_Q(Ns[0], mons, 7), [104, 244, 67, 69, 225], 5
    acc, power = [0] * K, [1] + [0] * (K - 1)
    for row in Q:
        acc = [a ^ b for a, b in zip(acc, (ref.poly_mul(row, power) + [0] * K)[:K])]
        power = (ref.poly_mul(power, s) + [0] * K)[:K]
    assert acc == [0] * K


# ---- nullspace -------------------------------------------------------------------------------


@pytest.mark.parametrize(
    "A, basis",
    [
        ([], []),
        ([[], []], []),
        ([[0, 0, 0], [0, 0, 0]], [[1, 0, 0], [0, 1, 0], [0, 0, 1]]),
        ([[1, 0], [0, 1]], []),
        ([[1, 1]], [[1, 1]]),
        ([[2, 4]], [[2, 1]]),
        ([[0, 1]], [[1, 0]]),
        ([[2 + 256, 4 - 512]], [[2, 1]]),  # low bytes
        ([[1, 2, 3], [1, 2, 3]], [[2, 1, 0], [3, 0, 1]]),
        ([[1, 2], [5, 6, 7, 8]], []),  # longer rows: the extra entries are ignored
        # A shorter later row reads as padded with zeros: [0, 0, 1] has its pivot in column 2.
        ([[0, 0, 1], [1]], [[0, 1, 0]]),
        ([[0, 1, 1], []], [[1, 0, 0], [0, 1, 1]]),
    ],
)
def test_nullspace_table(A, basis):
    assert nullspace(A) == basis


def test_nullspace_huge_basis_is_a_memory_error():
    with pytest.raises(MemoryError):
        nullspace([[0] * 20000])  # 2·10^8 entries in the basis


def matvec(A, v):
    out = []
    for row in A:
        acc = 0
        for a, b in zip(row, v):
            acc ^= ref.gf_mul(a, b)
        out.append(acc)
    return out


def rank_deficient(draw, R, C, rank):
    basis = [[draw(st.integers(0, 255)) for _ in range(C)] for _ in range(rank)]
    rows = []
    for _ in range(R):
        row = [0] * C
        for b in basis:
            f = draw(st.integers(0, 255))
            row = [r ^ ref.gf_mul(f, x) for r, x in zip(row, b)]
        rows.append(row)
    return rows


@st.composite
def matrices(draw):
    R, C = draw(st.integers(1, 8)), draw(st.integers(1, 8))
    return rank_deficient(draw, R, C, draw(st.integers(0, min(R, C))))


def ref_rank(A, C):
    """Rank by plain elimination over GF(2^8), columns 0..C−1."""
    rows, r = [row[:C] for row in A], 0
    for c in range(C):
        p = next((i for i in range(r, len(rows)) if rows[i][c]), None)
        if p is None:
            continue
        rows[r], rows[p] = rows[p], rows[r]
        inv = ref.gf_pow(rows[r][c], 254)
        rows[r] = [ref.gf_mul(inv, x) for x in rows[r]]
        for i in range(len(rows)):
            if i != r and rows[i][c]:
                f = rows[i][c]
                rows[i] = [x ^ ref.gf_mul(f, y) for x, y in zip(rows[i], rows[r])]
        r += 1
    return r


@settings(max_examples=150)
@given(matrices(), st.randoms(use_true_random=False))
def test_nullspace_is_the_canonical_basis(A, rnd):
    basis = nullspace(A)
    C = len(A[0])
    # Column c is free when it adds nothing to the rank of the columns before it.
    free = [c for c in range(C) if ref_rank(A, c + 1) == ref_rank(A, c)]
    assert len(basis) == len(free) == C - ref_rank(A, C)
    for f, v in zip(free, basis):
        assert matvec(A, v) == [0] * len(A)
        assert [v[g] for g in free] == [int(g == f) for g in free]
    shuffled = A[:]
    rnd.shuffle(shuffled)
    assert nullspace(shuffled + A[:1]) == basis  # row order and repeats do not matter


def test_nullspace_count_is_columns_minus_rank():
    rng = random.Random(4)
    for R, C, r in [(5, 9, 3), (9, 5, 5), (6, 6, 0), (12, 12, 11)]:
        gen = rank_deficient(lambda s: rng.randint(0, 255), R, C, r)
        # Random combinations of r random vectors have rank r with overwhelming probability.
        assert len(nullspace(gen)) == C - r


# ---- vec_to_Q --------------------------------------------------------------------------------

M13 = [(0, 0), (1, 0), (2, 0), (3, 0), (0, 1), (1, 1)]  # monomial_list(1, 3, 2)


@pytest.mark.parametrize(
    "v, mons, Ly, Q",
    [
        ([1, 0, 0, 5, 0, 7], M13, 1, [[1, 0, 0, 5], [0, 7]]),
        ([1, 0, 0, 5, 0, 7], M13, 2, [[1, 0, 0, 5], [0, 7], [0]]),
        ([0] * 6, M13, 1, [[0], [0]]),
        ([1, 2], M13, 1, [[1, 2], [0]]),  # shorter vector
        ([1, 0, 0, 5, 0, 7, 9, 9], M13, 1, [[1, 0, 0, 5], [0, 7]]),  # longer vector
        ([1, 0, 0, 5, 0, 7], M13, 0, [[1, 0, 0, 5]]),  # Y > Ly skipped
        ([4, 4, 300], M13, -1, []),
        ([3, 5], [(1, 0), (1, 0)], 0, [[0, 6]]),  # repeated monomial: XOR
        ([-1, 300], [(0, 0), (1, 0)], 0, [[-1, 300]]),  # full integer width
        # A negative power of x or y is skipped like Y > Ly.
        ([1, 2, 3], [(-1, 0), (0, -1), (2, 0)], 0, [[0, 0, 3]]),
        ([8], [(2**31 - 1, 5)], 0, [[0]]),  # does not widen row 0
    ],
)
def test_vec_to_Q_table(v, mons, Ly, Q):
    assert vec_to_Q(v, mons, Ly) == Q


@pytest.mark.parametrize("Ly", [-2, -(2**31)])
def test_vec_to_Q_ly_below_minus_one_is_a_length_error(Ly):
    with pytest.raises(ValueError, match="^vector too long$"):
        vec_to_Q([1], [(0, 0)], Ly)


@pytest.mark.parametrize(
    "mons, Ly",
    [([(0, 0)], 2**31 - 1), ([(2**31 - 1, 0)], 0), ([], 2**20)],  # 2^20 + 1 rows of [0]
)
def test_vec_to_Q_absurd_sizes_are_memory_errors(mons, Ly):
    with pytest.raises(MemoryError):
        vec_to_Q([1], mons, Ly)
