"""A direct Python model of the decoder-parameter search, with 32-bit wrap-around made explicit,
to check the module against on many arguments."""

import math

EPS = 1e-9


def i32(v: int) -> int:
    return (v + 2**31) % 2**32 - 2**31


def to_i32(v: float) -> int:
    return int(v) if -(2**31) <= v < 2**31 else -(2**31)  # NaN compares false: INT32_MIN


def div32(a: int, b: int) -> int:
    if b == 0:
        return 0
    q = abs(a) // abs(b)
    return i32(q if (a < 0) == (b < 0) else -q)


def wu_params(n, k, L_Lam, L_B, t=-1):
    t0 = div32(i32(n - k + 1), 2)
    L_xB = i32(L_B + 1)
    w = i32(L_Lam - L_xB)
    prod = float(i32(n - 2 * t0)) * float(n)
    s = math.sqrt(prod) if prod >= 0 else math.nan
    t_max = to_i32(math.floor(n - s - EPS)) if s == s else -(2**31)
    t = min(t, t_max) if t >= 0 else t_max
    t = max(t, i32(t0 + 1))
    tau = i32(t - t0)
    gap = (n - s) - t

    def too_small(m):
        q = float(i32(i32((m + 1) * t) - t0))
        return float(m) * (2.0 * n) * float(i32(m + 1)) * float(tau) >= q * q

    m = to_i32(math.ceil(tau / gap)) if gap > EPS else 100
    m = max(m, 1)
    if too_small(m):
        while True:
            past = m + 1 > 500
            m = i32(m + 1)
            if past or not too_small(m):
                break
    ok = False
    for off in range(60):
        mp = i32(m + off)
        N = i32(i32(n * i32(mp + 1)) * mp)
        if N >= 6002:
            break
        den = float(i32(2 * tau))
        num = float(i32(i32((mp - 1) * t) + t0))
        E = to_i32(math.trunc(num / den)) if den != 0 else -(2**31)
        for Lyp in range(max(1, E - 1), E + 3):
            LQp = i32(i32(t * mp) - i32(i32(t - L_Lam) * Lyp) - 1)
            if LQp < 0:
                continue
            count = sum(LQp - j * w + 1 for j in range(Lyp + 1) if LQp - j * w >= 0)
            if count > div32(N, 2):
                m, Ly, LQ, ok = mp, Lyp, LQp, True
                break
        if ok:
            break
    if not ok:
        Ly = max(1, div32(i32(i32((m - 1) * t) + t0), i32(2 * tau)))
        LQ = max(0, i32(i32(i32(Ly * i32(t - L_xB)) + t) - t0 - 1))
    Ls = max(i32(i32(3 * t - L_Lam) - i32(2 * t0)), i32(4 * tau), 2)
    return {"t": t, "t0": t0, "m": m, "Ly": Ly, "LQ": LQ, "w": w, "Ls": Ls, "L_xB": L_xB, "ok": ok}
