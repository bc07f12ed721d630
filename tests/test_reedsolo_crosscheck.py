"""wu_decode's classical path against reedsolo, an independent classical decoder.

reedsolo with prim 0x11d, generator 2 and first consecutive root 0 decodes the same codes, but
writes a word highest power first: its codewords are ours reversed, message first. Within the
radius ⌊(n − k)/2⌋ both must return the sent message. Beyond it, each disagreement must be
explained by one of the rules below, where the two decoders are built differently; anything
else is a bug on one side. wu_decode(…, 0) asks for classical decoding, but a word the
classical attempt cannot correct goes on to the list decoder, which reedsolo does not have.
"""

import random
import pytest
from reedsolo import ReedSolomonError, RSCodec

import words
from rsl import encode
from rsl_engine import berlekamp_massey, rs_syndromes, wu_decode, wu_params

pytestmark = pytest.mark.usefixtures("in_tmp_dir")

CODES = [(7, 3), (7, 5), (15, 5), (15, 11), (31, 15), (31, 25), (63, 31), (63, 53),
         (127, 99), (127, 119), (255, 223), (255, 239)]
WORDS_PER_CODE = 300


def peer_decode(codec, word):
    """reedsolo's message for our word, or its error text."""
    try:
        msg, _, _ = codec.decode(bytearray(reversed(word)))
    except ReedSolomonError as e:
        return None, str(e)
    return list(reversed(msg)), None


def distance(a, b):
    return sum(x != y for x, y in zip(a, b))


def explain(n, k, received, ours, peer_error):
    """The rule behind a disagreement beyond the radius, or None."""
    t = (n - k) // 2
    Lam, B = berlekamp_massey(rs_syndromes(n, k, received))
    L = len(Lam) - 1
    # The classical attempt failed (so reedsolo fails too) and the list decoder found
    # codewords beyond t but within its own radius, where a classical decoder cannot look.
    radius = wu_params(n, k, L, len(B) - 1)["t"]
    if peer_error is not None and ours and all(
        t < distance(encode(n, k, c), received) <= radius for c in ours
    ):
        return "list path: codewords between t and the list radius, beyond any classical decoder"
    # reedsolo refuses every locator of degree above t before it searches for roots; this
    # decoder takes deg Λ roots from the Chien search and keeps the correction when the
    # corrected word is a codeword: one within deg Λ symbols of the received word.
    if peer_error == "Too many errors to correct" and len(ours) == 1 and L > t:
        d = distance(encode(n, k, ours[0]), received)
        if t < d <= L:
            return "peer refuses deg Λ > t; ours verifies a codeword at distance deg Λ"
    return None


def test_the_test_encoder_matches_the_peer():
    rng = random.Random(0)
    for n, k in CODES:
        msg, word = words.random_codeword(n, k, rng)
        peer = RSCodec(n - k, nsize=n).encode(bytearray(reversed(msg)))
        assert list(reversed(peer)) == word


@pytest.mark.parametrize("n, k", CODES)
def test_classical_decoding_agrees_with_reedsolo(n, k):
    rng = random.Random(n * 1000 + k)
    codec = RSCodec(n - k, nsize=n, fcr=0, prim=0x11D, generator=2, c_exp=8)
    t = (n - k) // 2
    unexplained = []
    for i in range(WORDS_PER_CODE):
        errors = i % (min(n, n - k + 4) + 1)  # 0 up to n − k + 4 errors, all counts alike
        msg, word = words.random_codeword(n, k, rng)
        received = words.corrupt(word, rng.sample(range(n), errors), rng)
        ours = wu_decode(n, k, received, 0)
        peer, peer_error = peer_decode(codec, received)
        if errors <= t:
            assert ours == [msg] and peer == msg, (errors, received)
            continue
        if ours == ([peer] if peer is not None else []):
            continue
        if explain(n, k, received, ours, peer_error) is None:
            unexplained.append((errors, received, ours, peer, peer_error))
    assert unexplained == []


def test_a_locator_above_the_radius_is_kept_when_its_correction_verifies():
    # Four errors in (31, 27), t = 2, on the zero codeword, chosen so that the syndromes are
    # [0, 0, a, b]: Berlekamp–Massey answers with a degree-3 locator whose roots are positions
    # 0, 11 and 21, and the word corrected there is a codeword three symbols away.
    n, k = 31, 27
    received = [42, 226, 40, 224] + [0] * 27
    ours = wu_decode(n, k, received, 0)
    peer, peer_error = peer_decode(RSCodec(4, nsize=31), received)
    assert peer is None and ours != [[0] * k]
    assert explain(n, k, received, ours, peer_error) is not None
