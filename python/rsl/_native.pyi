# The batch decoder behind rsl.ReedSolomon. Arrays are C-contiguous uint8 (count, width);
# rsl.code checks and converts user input before it gets here.
from typing import Any

import numpy as np
from numpy.typing import NDArray

# encode and decode_classical in a caller's convention: symbols_in / symbols_out (n, 2^m), row i
# the caller's symbol at native position i to the field's and back, or (2^m,) for every
# position; reverse for the message-first order; interleave I for blocks of I codewords (rows of
# I*n and I*k symbols); fcr for a generator with the roots alpha^(fcr+j).
def encode(
    n: int,
    k: int,
    messages: NDArray[np.uint8],
    threads: int,
    *,
    prim: int = 0x11D,
    symbols_in: NDArray[np.uint8] | None = None,
    symbols_out: NDArray[np.uint8] | None = None,
    reverse: bool = False,
    interleave: int = 1,
    fcr: int = 0,
) -> NDArray[np.uint8]: ...
def decode_classical(
    n: int,
    k: int,
    words: NDArray[np.uint8],
    erased: NDArray[np.uint8] | None,
    threads: int,
    *,
    prim: int = 0x11D,
    symbols_in: NDArray[np.uint8] | None = None,
    symbols_out: NDArray[np.uint8] | None = None,
    reverse: bool = False,
    interleave: int = 1,
    fcr: int = 0,
) -> tuple[NDArray[np.uint8], NDArray[np.bool_]]: ...
def chase_trials(
    n: int,
    k: int,
    hard: NDArray[np.uint8],
    weak: NDArray[np.int64],
    second: NDArray[np.uint8],
    threads: int,
    *,
    prim: int = 0x11D,
) -> tuple[NDArray[np.uint8], NDArray[np.bool_]]: ...
# symbols_in (n, 2^m): row p takes the caller's symbols at its position p to the field's;
# reverse puts the caller's position p at n - 1 - p. soft: (words, n, m) bit LLRs or
# (words, n, 2^m) symbol likelihoods.
def chase_decode(
    n: int,
    k: int,
    soft: NDArray[np.float64],
    rows: NDArray[np.int64],
    eta: int,
    threads: int,
    *,
    prim: int = 0x11D,
    symbols_in: NDArray[np.uint8] | None = None,
    reverse: bool = False,
) -> tuple[NDArray[np.uint8], NDArray[np.bool_], NDArray[np.float64]]: ...
def soft_bounds(
    n: int,
    k: int,
    soft: NDArray[np.float64],
    rows: NDArray[np.int64],
    codewords: NDArray[np.uint8],
    threads: int,
    *,
    prim: int = 0x11D,
    symbols_in: NDArray[np.uint8] | None = None,
    reverse: bool = False,
) -> tuple[NDArray[np.float64], NDArray[np.float64], NDArray[np.float64]]: ...
def osd_decode(
    H: NDArray[np.uint64],
    n: int,
    m: int,
    checks: int,
    llr: NDArray[np.float64],
    bound: NDArray[np.float64] | None,
    order: int,
    window: int,
    budget: int,
    threads: int,
) -> tuple[NDArray[np.uint8], NDArray[np.float64], NDArray[np.bool_], NDArray[np.bool_]]: ...
def erasure_trials(
    n: int,
    k: int,
    hard: NDArray[np.uint8],
    erase: NDArray[np.float64],
    seeds: NDArray[np.uint64],
    cost: NDArray[np.float64],
    trials: int,
    threads: int,
    *,
    prim: int = 0x11D,
) -> tuple[NDArray[np.uint8], NDArray[np.bool_], NDArray[np.float64]]: ...
def kv_decode(
    n: int,
    k: int,
    hard: NDArray[np.uint8],
    cost: NDArray[np.float64],
    multiplicity: int,
    threads: int,
    *,
    prim: int = 0x11D,
) -> tuple[NDArray[np.uint8], NDArray[np.bool_], NDArray[np.float64]]: ...
def decode(
    n: int, k: int, words: NDArray[np.uint8], t_target: int, threads: int, with_codewords: bool
) -> list[NDArray[np.uint8]] | list[tuple[NDArray[np.uint8], NDArray[np.uint8]]]: ...
def decode_flat(
    n: int, k: int, words: NDArray[np.uint8], t_target: int, threads: int
) -> tuple[NDArray[np.int64], NDArray[np.uint8]]: ...
def decode_within(
    n: int,
    k: int,
    words: NDArray[np.uint8],
    radius: int,
    threads: int,
    m: int = 0,
    *,
    prim: int = 0x11D,
) -> tuple[NDArray[np.int64], NDArray[np.uint8]]: ...
def tally(
    n: int,
    k: int,
    messages: NDArray[np.uint8],
    words: NDArray[np.uint8],
    erased: NDArray[np.uint8] | None,
    t_target: int,
    threads: int,
    radius: int = -1,
) -> tuple[int, int, int, int, int, int, int, int, int, int]: ...
# The simulator's soft channels: frames first .. first + count - 1 of chunk `chunk` under the
# Philox key (seed, point); "awgn" at snr = Ec/N0 of a bit, "fsk" at snr = Es/N0 of a symbol.
# The error patterns of the hard decisions, or with encode the received words of rsl_engine's
# own code.
def channel_frames(
    channel: str,
    n: int,
    k: int,
    m: int,
    snr: float,
    key: tuple[int, int],
    chunk: int,
    first: int,
    count: int,
    threads: int,
    tau: float = 0.0,
    *,
    encode: bool = False,
) -> tuple[NDArray[np.uint8], NDArray[np.uint8], NDArray[np.bool_] | None]: ...
def channel_values(
    channel: str,
    n: int,
    m: int,
    snr: float,
    key: tuple[int, int],
    chunk: int,
    frames: NDArray[np.int64],
    hard: NDArray[np.uint8],
    threads: int,
) -> NDArray[np.float64]: ...
def list_radius(n: int, k: int) -> int: ...
def list_budget() -> float: ...
def isa() -> str: ...
def radius_params(n: int, k: int, r: int) -> tuple[int, int, int, int] | None: ...
def radius_cost(
    n: int, k: int, r: int
) -> tuple[float, float, int | None, int | None, int | None, bool]: ...
def wu_radius(n: int, k: int) -> int: ...
def wu_decodable(n: int, k: int) -> bool: ...
def max_radius(n: int, k: int, *, prim: int = 0x11D) -> int: ...
def _complete_params(
    n: int, k: int, t: int, d_Lam: int, m: int, zeros: int = 0
) -> dict[str, Any] | None: ...
def _complete_use_zeros(use: bool) -> None: ...
def _complete_interp_work(units: float) -> None: ...
def _use_dense_interpolation(dense: bool) -> None: ...
