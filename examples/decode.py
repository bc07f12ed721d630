"""The main job, for now: GF(2^8) polynomial arithmetic on real polynomials.

A Reed-Solomon generator polynomial with roots α^0 … α^(n-k-1) is built with pmul, and
peval confirms that it vanishes at each of those roots and nowhere else among the powers.
"""

from rsl_engine import peval, pmul

ALPHA = 2


def alpha_pow(i: int) -> int:
    return peval([0] * i + [1], ALPHA)  # x^i at x = α


def generator(n_minus_k: int) -> list[int]:
    g = [1]
    for i in range(n_minus_k):
        g = pmul(g, [alpha_pow(i), 1])  # (x + α^i); minus is plus in characteristic 2
    return g


def main() -> None:
    for n, k in [(15, 11), (255, 223)]:
        g = generator(n - k)
        roots = [i for i in range(255) if peval(g, alpha_pow(i)) == 0]
        print(f"RS({n}, {k}) generator, degree {len(g) - 1}: {g}")
        print(f"  roots are α^i for i in {roots}")
        assert roots == list(range(n - k))


if __name__ == "__main__":
    main()
