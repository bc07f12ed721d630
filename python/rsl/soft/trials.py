"""The soft decoders that weigh every candidate natively: stochastic erasures and
Koetter–Vardy, and Chase. The first two get each failing word's symbol cost table, cost[p, v] =
ln P(hard_p) / P(v) (0 at the hard decision, inf for an impossible value), and return each
word's candidate of least distance Σ_p cost[p, c_p]; Chase reads the channel's values
themselves, as rsl.soft.metric does, and delivers what rsl.soft's plain Chase decoder does.

- erasures, the stochastic erasures of Franke and Taylor: each of `trials` trials erases every
  symbol with its own probability and decodes errors and erasures. A symbol's probability is
  0.7·r, r = P(second) / P(hard) how close its second most likely value comes to its hard
  decision, in full for the n − k least reliable symbols by P(hard), falling with the rank to
  nothing at 2(n − k): the errors a trial must catch sit among the least reliable symbols, and
  every right symbol it erases spends a check symbol. (On AWGN words of (255, 239) and (255,
  223) past the classical radius, 0.5·r to 0.7·r, about 0.4·(n − k) erasures a trial, found the
  codeword sent most often; √r and r itself, more erasures, half as often.) A word of a code of
  rate below 1/2 with n − k ≥ 32 whose symbols are expected to hold more errors than the
  classical radius, Σ_p (1 − P(hard_p)) > (n − k)/2 over the symbols of P(hard) < 0.9, has most
  of its errors among symbols that look no worse than many right ones, and a trial must erase
  most of them: there a symbol's probability is 0.6·√r plus 0.6 times its rank by P(hard) from
  1 (least reliable) to 0 at min(n, 2(n − k)), about 0.8·(n − k) erasures a trial. (On the
  noncoherent 64-FSK words of JT65's (63, 12) code at SNR -24 dB in 2500 Hz, 35 errors of 63 on
  average, this decodes about twice as many words as the rule above.) Every word draws its
  trials from the same stream, started by `seed`: a word decodes alike alone or in any batch,
  on any number of threads. The trials stop once a candidate is provably the most likely
  codeword, which changes nothing but the time.
- kv, Koetter–Vardy algebraic soft-decision decoding: the symbol probabilities (e^(−cost),
  scaled to sum 1 per position) are turned into interpolation multiplicities by Koetter and
  Vardy's greedy allocation of multiplicity · n in all (no point past twice the average), and
  the candidates are the y-roots of the interpolation polynomial (Kötter's iteration, the
  Roth–Ruckenstein search; at most 16 powers of y, which only the lowest rates at the largest
  multiplicities would pass). With one value of probability 1 per position, each gets
  `multiplicity`: the Guruswami–Sudan decoder.
"""

from __future__ import annotations

import numpy as np
from numpy.typing import NDArray

from .. import _native

__all__ = ["erasure_probabilities", "native_candidates", "native_chase"]

Bytes = NDArray[np.uint8]
Floats = NDArray[np.float64]


def erasure_probabilities(n: int, k: int, cost: Floats) -> Floats:
    """Each symbol's probability of being erased in a trial, (F, n), from the cost tables
    (F, n, 2^m)."""
    with np.errstate(over="ignore"):
        likelihood = np.exp(-cost)  # 1 at the hard decision
    p_hard = 1 / likelihood.sum(axis=-1)
    q = cost.shape[-1]
    ratio = np.partition(likelihood, q - 2, axis=-1)[..., q - 2]  # the second largest
    # Ranks by P(hard), least reliable first; equals in the order of their positions.
    rank = np.empty(p_hard.shape, np.int64)
    np.put_along_axis(rank, np.argsort(p_hard, axis=-1, kind="stable"),
                      np.arange(n)[None, :], axis=-1)
    by_rank = np.clip(2 - rank / (n - k), 0, 1)
    few = 0.7 * by_rank * ratio
    span = min(n, 2 * (n - k))  # the least reliable symbols that may be erased
    ramp = np.clip(1 - rank / max(span - 1, 1), 0, 1)
    many = np.clip(0.6 * ramp + 0.6 * np.sqrt(ratio) * (rank < span), 0, 1)
    # Symbols the channel all but settles (P(hard) ≥ 0.9) count for no expected error: on a
    # long code their crumbs would add up to a radius.
    doubt = np.where(p_hard < 0.9, 1 - p_hard, 0)
    # A short code's few erasure patterns within n − k are reached by the rule above anyway;
    # at rates of 1/2 and more (AWGN words of (255, 223) at 4.5 dB: 1 in 295 against 13) the
    # errors of a noisy word are too spread for the ramp.
    heavy = (doubt.sum(axis=-1, keepdims=True) > (n - k) / 2) & (n - k >= 32) & (2 * k < n)
    return np.ascontiguousarray(np.where(heavy, many, few))


def native_candidates(n: int, k: int, method: str, hard: Bytes, cost: Floats,
                      parameters: dict[str, int], threads: int, prim: int = 0x11D
                      ) -> tuple[Bytes, NDArray[np.bool_]]:
    """Each word's best candidate message and whether it has one."""
    hard = np.ascontiguousarray(hard)
    cost = np.ascontiguousarray(cost, dtype=np.float64)
    if method == "erasures":
        messages, decoded, _ = _native.erasure_trials(
            n, k, hard, erasure_probabilities(n, k, cost),
            np.full(len(hard), parameters["seed"], np.uint64), cost, parameters["trials"], threads,
            prim=prim)
    else:
        messages, decoded, _ = _native.kv_decode(n, k, hard, cost, parameters["multiplicity"],
                                                 threads, prim=prim)
    return messages, decoded


def native_chase(n: int, k: int, values: Floats, rows: NDArray[np.intp], eta: int, threads: int,
                 prim: int, into: Bytes | None, reverse: bool
                 ) -> tuple[Bytes, NDArray[np.bool_], Floats]:
    """The Chase decoder on words rows of the channel's values (N, n, m) of bit LLRs or
    (N, n, 2^m) of symbol likelihoods, in the caller's symbols (into, per caller position,
    takes them to the computation field's) and positions (reverse: the caller's p is n − 1 − p):
    each word's most likely candidate message, whether it has one and its distance."""
    return _native.chase_decode(n, k, values, np.ascontiguousarray(rows, dtype=np.int64), eta,
                                threads, prim=prim, symbols_in=into, reverse=reverse)
