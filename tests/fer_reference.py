"""A Python tally of one chunk from both decoders' separate answers, by the rules the native
tally (rsl.sim.sources.decode_and_count) follows frame by frame: the tests check one against
the other."""

import numpy as np

from rsl.sim import Counts


def _wrong(delivered: np.ndarray, msgs: np.ndarray) -> tuple[int, int]:
    """Wrong symbols and bits of the delivered messages."""
    diff = delivered ^ msgs
    diff = diff[diff != 0]
    return int(diff.size), int(np.bitwise_count(diff).sum(dtype=np.int64))


def count(code, msgs, received, lists, classical, message_part=None) -> Counts:
    """Tally one chunk from both decoders' separate answers, vectorised over its frames; only
    the frames a decoder got wrong are looked at symbol by symbol. `lists` is the list
    decoder's answer as ReedSolomon.decode_flat gives it: each frame's number of candidates,
    and all candidates one after the other. `message_part` is where a received word's message
    symbols lie (default: its last k, as rsl_engine's own code puts them)."""
    m, k = msgs.shape
    if message_part is None:
        message_part = slice(received.shape[1] - k, None)
    sizes, cands = lists
    owner = np.repeat(np.arange(m), sizes)
    found = np.zeros(m, dtype=bool)
    found[owner[~(cands != msgs[owner]).any(axis=1)]] = True

    missed = np.flatnonzero(~found)
    delivered = received[:, message_part][missed]
    other = ~found[owner]  # candidates of the frames whose sent message is not in the list
    if other.any():
        rows, picks = owner[other], cands[other]
        dist = np.count_nonzero(code.encode(picks) != received[rows], axis=1)
        order = np.lexsort((np.arange(rows.size), dist, rows))
        first = order[np.r_[True, rows[order][1:] != rows[order][:-1]]]
        delivered[np.searchsorted(missed, rows[first])] = picks[first]
    list_symbols, list_bits = _wrong(delivered, msgs[missed])

    cmsgs, ok = classical
    cwrong = np.flatnonzero(~np.asarray(ok, dtype=bool) | (cmsgs != msgs).any(axis=1))
    classical_symbols, classical_bits = _wrong(np.asarray(cmsgs)[cwrong], msgs[cwrong])
    return Counts(
        frames=m,
        list_errors=missed.size,
        list_multi=int(np.count_nonzero(sizes > 1)),
        list_candidates=int(sizes.sum()),
        list_symbols=list_symbols,
        list_bits=list_bits,
        classical_errors=cwrong.size,
        classical_symbols=classical_symbols,
        classical_bits=classical_bits,
        # Wrong and flagged decoded: candidates without the sent message, a wrong decode.
        list_undetected=int(np.count_nonzero((sizes > 0) & ~found)),
        classical_undetected=int(np.count_nonzero(np.asarray(ok, dtype=bool)
                                                  & (cmsgs != msgs).any(axis=1))),
    )
