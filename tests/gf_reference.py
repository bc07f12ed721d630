"""A slow, table-free model of GF(2^8) modulo 0x11d, to check the module against."""


def gf_mul(a: int, b: int) -> int:
    r = 0
    while b:
        if b & 1:
            r ^= a
        a <<= 1
        if a & 0x100:
            a ^= 0x11D
        b >>= 1
    return r


def gf_pow(a: int, e: int) -> int:
    r = 1
    for _ in range(e):
        r = gf_mul(r, a)
    return r


def poly_trim(p: list[int]) -> list[int]:
    p = list(p)
    while len(p) > 1 and p[-1] == 0:
        p.pop()
    return p or [0]


def poly_mul(a: list[int], b: list[int]) -> list[int]:
    r = [0] * max(1, len(a) + len(b) - 1)
    for i, x in enumerate(a):
        for j, y in enumerate(b):
            r[i + j] ^= gf_mul(x, y)
    return poly_trim(r)


def poly_eval(p: list[int], x: int) -> int:
    return _xor_all(gf_mul(c, gf_pow(x, j)) for j, c in enumerate(p))


def _xor_all(values) -> int:
    acc = 0
    for v in values:
        acc ^= v
    return acc
