import pytest
from hypothesis import given
from hypothesis import strategies as st

import params_reference as ref
from rsl_engine import wu_params

I32_MIN, I32_MAX = -(2**31), 2**31 - 1


def P(t, t0, m, Ly, LQ, w, Ls, L_xB, ok):
    return {"t": t, "t0": t0, "m": m, "Ly": Ly, "LQ": LQ, "w": w, "Ls": Ls, "L_xB": L_xB, "ok": ok}


@pytest.mark.parametrize(
    "args, params",
    [
        # N = 255·502·501 >= 6002 at once: fallback bounds with t − L_xB.
        ((255, 223, 16, 15), P(17, 16, 501, 4258, 4258, 0, 4, 16, False)),
        ((255, 127, 64, 63), P(75, 64, 264, 899, 9899, 0, 44, 64, False)),
        # m = 4 from C(4) false; Ly' = 10 counts 308, not > 310; Ly' = 11 counts 312.
        ((31, 11, 10, 9), P(12, 10, 4, 11, 25, 0, 8, 10, True)),
        ((31, 11, 10, 9, 5), P(11, 10, 1, 4, 6, 0, 4, 10, True)),  # t <= t0 becomes t0 + 1
        ((31, 11, 10, 9, 40), P(12, 10, 4, 11, 25, 0, 8, 10, True)),  # t > t_max is cut
        ((31, 11, 10, 9, I32_MAX), P(12, 10, 4, 11, 25, 0, 8, 10, True)),
        # No y-degree accepted at m' = 3 (counts 88, 90, 90, 88 against 90): m' = 4 wins.
        ((15, 5, 5, 4), P(6, 5, 4, 10, 13, 0, 4, 5, True)),
        # Negative w: the terms of the count grow with j.
        ((15, 5, 5, 5), P(6, 5, 3, 7, 10, -1, 4, 6, True)),
        ((4, 1, 1, 3), P(3, 2, 2, 2, 1, -3, 4, 4, True)),
        ((25, 3, 11, 11), P(16, 11, 15, 22, 129, -1, 20, 12, True)),  # accepted at N = 6000
        # Rejections until N >= 6002 ends the search: fallback with m of the multiplicity step.
        ((4, 1, 0, 0), P(3, 2, 2, 2, 4, -1, 5, 1, False)),
        # C(m) holds up to 500, and all 60 multiplicities from 501 are rejected.
        ((1, 1, 0, 0), P(1, 0, 501, 250, 0, -1, 4, 1, False)),
        # Arguments that are no code: k <= 0 makes √ of a negative product (t = t0 + 1).
        ((0, 0, 0, 0), P(1, 0, 100, 48, 51, -1, 4, 1, True)),
        ((255, 0, 0, 0), P(129, 128, 100, 6449, 825472, -1, 131, 1, False)),
        ((10, 20, 1, 1), P(-3, -4, 501, 1, 0, -1, 4, 2, False)),
        ((-5, 3, 1, 1), P(-2, -3, 100, 1, 0, -1, 4, 2, False)),
        # 32-bit wrap-around everywhere, never a fault.
        ((I32_MAX, I32_MIN, 0, 0), P(1, 0, 501, 249, 251, -1, 4, 1, True)),
        ((I32_MIN, I32_MAX, I32_MAX, I32_MIN), P(2, 1, 100, 99, 2147483550, -2, 4, -I32_MAX, True)),
        ((7, 3, I32_MAX, I32_MIN), P(3, 2, 501, 751, 0, -2, 4, -I32_MAX, False)),
        # A y-degree near 2^29 is tried: the monomial count stops once it exceeds N ÷ 2.
        (
            (I32_MAX - 1, -2, 0, 0),
            P(-1073741822, -1073741823, 103, 536871013, 1073741827, -1, 4, 1, True),
        ),
    ],
)
def test_wu_params_table(args, params):
    got = wu_params(*args)
    assert got == params
    assert list(got) == list(params)  # key order
    assert type(got["ok"]) is bool


def test_defaults_and_keywords():
    assert wu_params(31, 11, 10, 9) == wu_params(31, 11, 10, 9, -1) == wu_params(31, 11, 10, 9, -7)
    assert wu_params(n=31, k=11, L_B=9, L_Lam=10, t=40) == wu_params(31, 11, 10, 9, 40)


@given(
    st.integers(1, 255).flatmap(
        lambda n: st.tuples(
            st.just(n), st.integers(1, n), st.integers(0, n), st.integers(0, n), st.integers(-1, n)
        )
    )
)
def test_wu_params_matches_a_plain_model_on_real_codes(args):
    assert wu_params(*args) == ref.wu_params(*args)
