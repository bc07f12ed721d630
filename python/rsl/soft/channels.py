"""The frame channels that carry reliabilities for soft-decision decoders: each frame's
channel samples are drawn, and the hard decisions are taken from the same samples.

- ``awgn``: BPSK over AWGN at Eb/N0 in dB. Bit b of symbol p (its 2^b bit) goes as
  x = +1 for 0 and −1 for 1, received as y = x + σ·N(0, 1) with σ² = 1/(2·R·Eb/N0), R = k/n:
  a code bit carries R·Eb. Its LLR is 2y/σ²; its hard decision is 1 where y < 0. The bits'
  hard decisions are distributed exactly as the hard-decision awgn channel of rsl.channels
  draws them, so a run of hard decoders alone gets the same statistics from there, faster.
- ``fsk``: noncoherent M-FSK, one of q = 2^m tones per symbol (m: the code's symbol bits).
  Tone j of a symbol is received as r_j = √(Es/N0)·[j sent] + CN(0, 1) noise (with circular
  noise the carrier's phase changes nothing, so none is drawn) and only its energy
  E_j = |r_j|² is kept: Rician for the sent tone, drawn from its two Gaussians, and Exp(1) for
  the others (Rayleigh amplitudes), drawn as such. Es/N0 = m·R·Eb/N0.
  The symbol likelihoods are I0(2·√E_j·√(Es/N0)) (scaled by a factor per symbol, taken in logs
  through I0's exponentially scaled form, so no energy overflows them); the hard decision is
  the strongest tone.

SNR in a 2500 Hz bandwidth, as weak-signal modes (JT65) quote it, is Eb/N0 − 10·log10(2500 ·
T·n/(k·m)) with T the symbol time (`snr2500_offset`).
"""

from __future__ import annotations

import math
from typing import Any

import numpy as np

from ..channels import SNR_RANGE, Channel, fsk_symbol_error_probability, random_messages

__all__ = ["JT65_SYMBOL_TIME", "channel_snr", "fsk_symbol_error_probability", "snr2500_offset",
           "soft_frames", "symbol_bits"]

JT65_SYMBOL_TIME = 4096 / 11025  #: seconds: JT65's symbol, 4096 samples at 11025 Hz
_LEAST, _MOST = SNR_RANGE

SoftFrames = tuple[np.ndarray, np.ndarray, np.ndarray, np.ndarray | None]


def symbol_bits(code: Any) -> int:
    """The bits m of the code's symbols, GF(2^m): its primitive polynomial's degree.

    >>> from rsl import ReedSolomon
    >>> symbol_bits(ReedSolomon(15, 5)), symbol_bits(ReedSolomon.preset("jt65"))
    (8, 6)"""
    return int(code.prim).bit_length() - 1


def _snr(run: Channel, ebn0_db: float, bits: int) -> float:
    """Es/N0 of a symbol of `bits` bits (1 for a BPSK bit), clamped to [1e-30, 1e30]."""
    try:
        ratio = bits * run.k / run.n * math.pow(10.0, ebn0_db / 10)
    except OverflowError:
        ratio = _MOST
    return min(max(ratio, _LEAST), _MOST)


def channel_snr(run: Channel, value: float, m: int) -> float:
    """The SNR ratio the soft channel draws at (awgn: Ec/N0 of a bit; fsk: Es/N0 of a symbol of
    m bits) at Eb/N0 `value` in dB, clamped as soft_frames clamps it.

    >>> from rsl.sim import Run
    >>> channel_snr(Run(20, 10, "awgn"), 0.0, 8), channel_snr(Run(20, 10, "fsk"), 0.0, 6)
    (0.5, 3.0)"""
    return _snr(run, value, 1 if run.channel == "awgn" else m)


def snr2500_offset(n: int, k: int, m: int, symbol_time: float) -> float:
    """Eb/N0 − SNR in 2500 Hz, in dB: 10·log10(2500 · T·n/(k·m)).

    >>> round(snr2500_offset(63, 12, 6, JT65_SYMBOL_TIME), 2)  # JT65
    29.1"""
    return 10 * math.log10(2500 * symbol_time * n / (k * m))


def _bpsk(code: Any, run: Channel, value: float, count: int, rng: np.random.Generator
          ) -> SoftFrames:
    n, m = run.n, symbol_bits(code)
    msgs = random_messages(rng, count, run.k, symbol_bits(code))
    words = code.encode(msgs)
    snr = _snr(run, value, 1)
    bits = np.unpackbits(words[..., None], axis=-1, count=m, bitorder="little")
    y = (1.0 - 2.0 * bits) + rng.standard_normal((count, n, m)) / math.sqrt(2 * snr)
    hard = np.packbits(y < 0, axis=-1, bitorder="little")[..., 0]  # m < 8: the low bits
    erased = None
    if run.erasure_threshold:
        erased = (np.abs(y) < run.erasure_threshold).any(axis=-1)
    return msgs, hard, 4 * snr * y, erased  # 2y/σ²


def _fsk(code: Any, run: Channel, value: float, count: int, rng: np.random.Generator
         ) -> SoftFrames:
    from scipy.special import i0e

    n, q = run.n, 1 << symbol_bits(code)
    msgs = random_messages(rng, count, run.k, symbol_bits(code))
    words = code.encode(msgs)
    amplitude = math.sqrt(_snr(run, value, symbol_bits(code)))
    # A noise tone's energy |CN(0, 1)|² is Exp(1): one draw, where two Gaussians would be two.
    energy = rng.standard_exponential((count, n, q))
    sent = rng.standard_normal((count, n, 2)) * math.sqrt(0.5)
    sent[..., 0] += amplitude
    tone = words[..., None].astype(np.intp)
    np.put_along_axis(energy, tone, np.square(sent).sum(axis=-1)[..., None], -1)
    x = 2 * amplitude * np.sqrt(energy)
    log_l = np.log(i0e(x)) + x  # ln I0(x), without I0's overflow
    log_l -= log_l.max(axis=-1, keepdims=True)
    hard = np.argmax(energy, axis=-1).astype(np.uint8)
    return msgs, hard, np.exp(log_l), None


def soft_frames(code: Any, run: Channel, value: float, count: int, rng: np.random.Generator
                ) -> SoftFrames:
    """(messages (count, k), hard decisions (count, n), soft values, erasure mask or None):
    the soft values are bit LLRs (count, n, m) on awgn, symbol likelihoods (count, n, 2^m) on
    fsk — what decode_soft takes as llr and as probs.

    >>> from rsl import ReedSolomon
    >>> from rsl.sim import Run
    >>> code = ReedSolomon(15, 5)
    >>> msgs, hard, llr, _ = soft_frames(code, Run(15, 5, "awgn"), 20.0, 2,
    ...                                  np.random.default_rng(0))
    >>> llr.shape, bool((hard == code.encode(msgs)).all())
    ((2, 15, 8), True)"""
    if run.channel == "awgn":
        return _bpsk(code, run, value, count, rng)
    if run.channel == "fsk":
        return _fsk(code, run, value, count, rng)
    raise ValueError(f"the {run.channel} channel carries no reliabilities")
