"""ReedSolomon in other implementations' conventions, against those implementations.

reedsolo (RSCodec(nsym, fcr=, prim=, generator=, c_exp=)), galois (ReedSolomon(n, k, field=,
alpha=, c=)) and libfec (init_rs_char(symsize, gfpoly, fcr, prim, nroots, pad) and its CCSDS
functions) all write a codeword message first, highest power first: layout="message-first"
must give their bytes exactly, for any field, primitive element and first root, and the
decoders must find what was sent in that convention.
"""

import ctypes
import ctypes.util
import random

import numpy as np
import pytest
from reedsolo import RSCodec

from rsl import ReedSolomon, _native
from rsl.conventions import PRESETS, preset_arguments
from rsl.field import Field

# The native module computes in GF(2)[x]/0x11d unless it takes prim=; a code whose primitive
# element has another minimal polynomial needs that, and its list decoding beyond the classical
# radius needs decode_within to take it too.
needs_native_field = pytest.mark.skipif(
    "prim" not in (_native.encode.__doc__ or ""),
    reason="this build of rsl._native computes in GF(2)[x]/0x11d only")
needs_native_lists = pytest.mark.skipif(
    "prim" not in (_native.decode_within.__doc__ or ""),
    reason="this build of rsl._native lists beyond the classical radius in GF(2)[x]/0x11d only")


def computes_in(prim, alpha):
    return Field(prim).minimal_polynomial(alpha)


def case(args, name=None, lists=False):
    """A pytest parameter of ReedSolomon keywords, skipped where the native field is missing
    (lists: or its list decoder)."""
    marks = [] if computes_in(args["prim"], args["alpha"]) == 0x11d else [
        needs_native_lists if lists else needs_native_field]
    return pytest.param(args, id=name or "-".join(f"{v:#x}" if key == "prim" else str(v)
                                                  for key, v in args.items()), marks=marks)


def primitive_polynomials(m):
    found = []
    for p in range(1 << m, 1 << (m + 1)):
        try:
            Field(p)
        except ValueError:
            continue
        found.append(p)
    return found


def random_conventions(seed, per_degree):
    """A seeded sample of (prim, alpha, fcr, n, k) for m = 3 … 8."""
    rng = random.Random(seed)
    out = []
    for m in range(3, 9):
        for _ in range(per_degree):
            prim = rng.choice(primitive_polynomials(m))
            f = Field(prim)
            alpha = rng.choice([a for a in range(2, f.size) if f.is_primitive(a)])
            n = rng.randint(max(4, f.size // 3), f.size - 1)
            k = rng.randint(1, n - 2)
            out.append({"prim": prim, "alpha": alpha, "fcr": rng.randrange(f.size - 1),
                        "n": n, "k": k})
    return out


PRESET_CASES = [case({key: v for key, v in preset_arguments(name, {}).items()
                      if key in ("prim", "alpha", "fcr", "n", "k")}, name)
                for name in sorted(PRESETS)]
SAMPLE = [case(args) for args in random_conventions(2026, 2)]


def message_first(args, **more):
    return ReedSolomon(args["n"], args["k"], prim=args["prim"], alpha=args["alpha"],
                       fcr=args["fcr"], layout="message-first", **more)


def random_messages(code, count, seed):
    rng = np.random.default_rng(seed)
    return rng.integers(0, 1 << (code.prim.bit_length() - 1), (count, code.interleave * code.k),
                        dtype=np.uint8)


def load_libfec():
    path = ctypes.util.find_library("fec")
    if path is None:
        pytest.skip("libfec is not installed (Debian: libfec-dev)")
    lib = ctypes.CDLL(path)
    lib.init_rs_char.restype = ctypes.c_void_p
    lib.init_rs_char.argtypes = [ctypes.c_int] * 6
    lib.encode_rs_char.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]
    lib.free_rs_char.argtypes = [ctypes.c_void_p]
    return lib


def libfec_encode(lib, args, messages):
    """libfec's codewords of a generic code: its `prim` is the log of alpha."""
    f = Field(args["prim"])
    n, k = args["n"], args["k"]
    rs = lib.init_rs_char(f.m, args["prim"], args["fcr"], int(f.log[args["alpha"]]), n - k,
                          f.size - 1 - n)
    assert rs
    try:
        out = []
        for msg in messages:
            parity = ctypes.create_string_buffer(n - k)
            lib.encode_rs_char(rs, bytes(msg), parity)
            out.append(np.concatenate([msg, np.frombuffer(parity.raw, np.uint8)]))
        return np.array(out)
    finally:
        lib.free_rs_char(rs)


@pytest.mark.parametrize("args", PRESET_CASES + SAMPLE)
def test_message_first_codewords_are_reedsolo_and_libfec_bytes(args):
    code = message_first(args)
    messages = random_messages(code, 3, args["n"])
    ours = code.encode(messages)
    m = args["prim"].bit_length() - 1
    peer = RSCodec(args["n"] - args["k"], nsize=(1 << m) - 1, fcr=args["fcr"],
                   prim=args["prim"], generator=args["alpha"], c_exp=m)
    assert ours.tolist() == [list(peer.encode(msg.tolist())) for msg in messages]
    assert np.array_equal(ours, libfec_encode(load_libfec(), args, messages))
    # Parity first is the same code written backwards: the native layout, any field.
    backwards = ReedSolomon(args["n"], args["k"], prim=args["prim"], alpha=args["alpha"],
                            fcr=args["fcr"])
    assert np.array_equal(backwards.encode(messages[:, ::-1]), ours[:, ::-1])


@pytest.mark.parametrize("args", [
    case({"prim": 0x11d, "alpha": 2, "fcr": 1, "n": 40, "k": 20}),
    case({"prim": 0x13, "alpha": 2, "fcr": 3, "n": 12, "k": 5}),
    case({"prim": 0x187, "alpha": 173, "fcr": 112, "n": 60, "k": 30}),
    case({"prim": 0x43, "alpha": 2, "fcr": 3, "n": 63, "k": 12}, "jt65"),
])
def test_message_first_codewords_are_galois_bytes(args):
    galois = pytest.importorskip("galois")
    m = args["prim"].bit_length() - 1
    q = 1 << m
    gf = galois.GF(q, irreducible_poly=args["prim"], primitive_element=args["alpha"])
    # galois shortens a full-length code when given fewer message symbols.
    peer = galois.ReedSolomon(q - 1, q - 1 - (args["n"] - args["k"]), field=gf,
                              alpha=gf(args["alpha"]), c=args["fcr"])
    code = message_first(args)
    messages = random_messages(code, 2, 7)
    assert np.array_equal(code.encode(messages),
                          np.asarray(peer.encode(gf(messages)), dtype=np.uint8))


@pytest.mark.parametrize("interleave", [1, 3])
@pytest.mark.parametrize("args", PRESET_CASES + SAMPLE)
def test_errors_and_erasures_within_the_distance_are_corrected_where_the_caller_put_them(
        args, interleave):
    code = message_first(args, interleave=interleave)
    n, k = args["n"], args["k"]
    messages = random_messages(code, 6, 11)
    words = code.encode(messages)
    rng = np.random.default_rng(5)
    erased = np.zeros(words.shape, dtype=bool)
    errata = np.zeros(words.shape, dtype=bool)
    for row in range(len(words)):
        for i in range(interleave):  # each codeword of the block gets its own 2e + f ≤ n − k
            f = int(rng.integers(0, n - k + 1))
            e = int(rng.integers(0, (n - k - f) // 2 + 1))
            where = rng.choice(n, e + f, replace=False) * interleave + i
            errata[row, where] = True
            erased[row, where[:f]] = True
    q = 1 << (args["prim"].bit_length() - 1)
    words[errata] ^= rng.integers(1, q, errata.sum(), dtype=np.uint8)
    found = code.decode_classical(words, erasures=erased, with_errors=True)
    assert np.array_equal(found.messages, messages)
    assert found.decoded.shape == ((6,) if interleave == 1 else (6, interleave))
    assert found.decoded.all()
    assert [p.tolist() for p in found.errata_positions] == [
        np.flatnonzero(row).tolist() for row in errata]
    errors = (errata & ~erased).reshape(6, n, interleave).sum(axis=1)
    assert np.array_equal(found.error_count, errors.reshape(found.error_count.shape))


def near_two_codewords(code, seed):
    """Two messages and a word within code.max_radius of both their codewords: the second
    codeword differs from the first in n − k + 1 positions (a message with one nonzero symbol
    gives a codeword of least weight), and the word takes half of those from each."""
    rng = np.random.default_rng(seed)
    q = 1 << (code.prim.bit_length() - 1)
    first = rng.integers(0, q, code.k, dtype=np.uint8)
    unit = np.zeros(code.k, dtype=np.uint8)
    unit[rng.integers(code.k)] = rng.integers(1, q)
    second = first ^ unit
    c1, c2 = code.encode(first), code.encode(second)
    differ = np.flatnonzero(c1 != c2)
    assert len(differ) == code.n - code.k + 1
    word = c1.copy()
    word[differ[: len(differ) // 2]] = c2[differ[: len(differ) // 2]]
    assert max((word != c1).sum(), (word != c2).sum()) <= code.max_radius
    return first, second, word


@pytest.mark.parametrize("args", [
    case({"prim": 0x11d, "alpha": 2, "fcr": 3, "n": 15, "k": 5}),
    case({"prim": 0x11d, "alpha": 4, "fcr": 0, "n": 31, "k": 6}),  # the Frobenius map of x
    case({"prim": 0x187, "alpha": 2, "fcr": 120, "n": 30, "k": 6}, lists=True),
    case({"prim": 0x13, "alpha": 3, "fcr": 5, "n": 15, "k": 3}, lists=True),
])
def test_the_list_decoder_finds_both_codewords_of_a_word_between_them(args):
    code = message_first(args)
    assert code.max_radius > code.classical_radius
    first, second, word = near_two_codewords(code, 3)
    found = code.decode(word, radius=code.max_radius, with_codewords=True)
    assert sorted(found.messages.tolist()) == sorted([first.tolist(), second.tolist()])
    for c, where in zip(found.codewords, found.error_positions):
        assert np.array_equal(np.flatnonzero(c != word), where)
    assert sorted(code.decode(word).tolist()) == sorted([first.tolist(), second.tolist()])


@needs_native_lists
def test_jt65_is_list_decoded_beyond_25_errors():
    code = ReedSolomon.preset("jt65")
    assert code.classical_radius == 25 and code.max_radius > 26
    message = random_messages(code, 1, 1)[0]
    word = code.encode(message)
    rng = np.random.default_rng(2)
    # decode's own radius, then the farthest one asked for
    where = rng.choice(63, code.max_radius, replace=False)
    near = word.copy()
    near[where[:code.list_radius]] ^= rng.integers(1, 64, code.list_radius, dtype=np.uint8)
    assert not code.decode_classical(near)[1]
    assert message.tolist() in code.decode(near).tolist()
    word[where] ^= rng.integers(1, 64, len(where), dtype=np.uint8)
    sizes, messages = code.decode_flat([word], radius=code.max_radius)
    assert message.tolist() in messages.tolist() and sizes.sum() == len(messages)


@needs_native_field
@pytest.mark.parametrize(("errors", "radius", "listed"), [
    (25, None, True),  # as far as the classical radius: found by decode's default
    (10, 10, True),
    (10, 9, False),  # the codeword lies beyond the radius asked for
    (0, 0, True),
])
def test_decode_in_another_field_lists_the_codeword_within_the_radius(errors, radius, listed):
    code = ReedSolomon.preset("jt65")
    message = random_messages(code, 1, errors)[0]
    word = code.encode(message)
    rng = np.random.default_rng(errors)
    where = rng.choice(63, errors, replace=False)
    word[where] ^= rng.integers(1, 64, errors, dtype=np.uint8)
    found = code.decode(word, radius=radius, with_codewords=True)
    assert (message.tolist() in found.messages.tolist()) == listed
    if listed:
        i = found.messages.tolist().index(message.tolist())
        assert sorted(found.error_positions[i].tolist()) == sorted(where.tolist())
    sizes, flat = code.decode_flat([word, word], radius=radius)
    assert sizes.tolist() == [len(found.messages)] * 2 and len(flat) == sizes.sum()


def test_an_interleaved_block_is_its_codewords_symbol_by_symbol():
    plain = ReedSolomon(15, 5, fcr=1, layout="message-first")
    block = ReedSolomon(15, 5, fcr=1, layout="message-first", interleave=4)
    messages = random_messages(block, 2, 3)  # (2, 20): symbol j of message i at 4j + i
    each = plain.encode(messages.reshape(2, 5, 4).transpose(0, 2, 1).reshape(8, 5))
    assert np.array_equal(block.encode(messages),
                          each.reshape(2, 4, 15).transpose(0, 2, 1).reshape(2, 60))
    words = block.encode(messages)
    words[0, [1, 5, 9, 13, 17, 21]] ^= 1  # six errors in codeword 1 of block 0, radius 5
    got, decoded = block.decode_classical(words)
    assert decoded.tolist() == [[True, False, True, True], [True] * 4]
    assert np.array_equal(got[1], messages[1])
    # The codeword not decoded keeps the message symbols it was received with, message first.
    assert got[0, 1::4].tolist() == words[0, 1::4][:5].tolist() != messages[0, 1::4].tolist()
    lists = block.decode(words[0])  # one block: each of its codewords' lists
    assert [len(found) for found in lists] == [1, 1, 1, 1]
    assert lists[1].tolist() == [messages[0, 1::4].tolist()]
    sizes, flat = block.decode_flat(words, radius=6)
    assert sizes.tolist() == [1] * 8
    assert np.array_equal(flat, messages.reshape(2, 5, 4).transpose(0, 2, 1).reshape(8, 5))


def ccsds_messages(lib, code, count):
    """Messages and libfec's codewords of a code over GF(2)[x]/0x187 in the dual basis: the
    CCSDS code itself (E = 16, its alpha and fcr) from encode_rs_ccsds, any other from the
    generic encoder in the conventional basis, its symbols moved to the dual one by libfec's
    own tables."""
    messages = random_messages(code, count, 9)
    k, pad = code.k, 255 - code.n
    rows = messages.reshape(count, k, code.interleave).transpose(0, 2, 1).reshape(-1, k)
    tal = (ctypes.c_ubyte * 256).in_dll(lib, "Taltab")
    tal1 = (ctypes.c_ubyte * 256).in_dll(lib, "Tal1tab")
    rs = lib.init_rs_char(8, 0x187, code.fcr, int(Field(0x187).log[code.alpha]), code.n - k, pad)
    out = []
    for msg in rows:
        parity = ctypes.create_string_buffer(code.n - k)
        if (code.alpha, code.fcr, code.n - k) == (173, 112, 32):
            lib.encode_rs_ccsds(bytes(msg), parity, pad)
            check = np.frombuffer(parity.raw, np.uint8)
        else:
            lib.encode_rs_char(rs, bytes(bytearray(tal1[s] for s in msg)), parity)
            check = np.array([tal[s] for s in parity.raw], np.uint8)
        out.append(np.concatenate([msg, check]))
    lib.free_rs_char(rs)
    blocks = np.array(out).reshape(count, code.interleave, code.n).transpose(0, 2, 1)
    return messages, blocks.reshape(count, -1)


# A primitive element of GF(2)[x]/0x187 whose minimal polynomial is 0x11d: the dual basis and
# the interleaving without another native field.
ROOT_OF_0X11D = 7


@pytest.mark.parametrize(("name", "overrides"), [
    pytest.param("ccsds", {}, marks=needs_native_field),
    pytest.param("ccsds", {"interleave": 5}, marks=needs_native_field),
    pytest.param("ccsds", {"n": 200, "k": 168}, marks=needs_native_field),
    pytest.param("ccsds-e8", {"interleave": 8}, marks=needs_native_field),
    ("ccsds", {"alpha": ROOT_OF_0X11D, "interleave": 4}),
    ("ccsds-e8", {"alpha": ROOT_OF_0X11D, "n": 100, "k": 84}),
])
def test_ccsds_dual_basis_and_interleaving_are_libfecs(name, overrides):
    lib = load_libfec()
    code = ReedSolomon.preset(name, **overrides)
    messages, blocks = ccsds_messages(lib, code, 2)
    assert np.array_equal(code.encode(messages), blocks)
    depth = code.interleave
    received = blocks.copy()
    rng = np.random.default_rng(4)
    for row in received:  # every codeword of the block as far as the classical radius
        for i in range(depth):
            row[rng.choice(code.n, code.classical_radius, replace=False) * depth + i] ^= 0x5a
    got, decoded = code.decode_classical(received)
    assert decoded.all() and np.array_equal(got, messages)
    if (code.alpha, code.n - code.k) == (173, 32):  # libfec corrects the same codewords
        for block, message in zip(received, messages):
            for i in range(depth):
                data = bytearray(block[i::depth].tobytes())
                buf = (ctypes.c_ubyte * len(data)).from_buffer(data)
                assert lib.decode_rs_ccsds(buf, None, 0, 255 - code.n) == code.classical_radius
                assert bytes(data[:code.k]) == message[i::depth].tobytes()


@pytest.mark.parametrize(("make", "error", "match"), [
    (lambda: ReedSolomon(7, 3, prim=0x11b), ValueError, "prim=0x11b is not a primitive"),
    (lambda: ReedSolomon(3, 1, prim=0x7), ValueError, "prim must be a primitive polynomial "
                                                     "of degree 3..8"),
    (lambda: ReedSolomon(7, 3, prim=0x211), ValueError, "prim must be"),
    (lambda: ReedSolomon(7, 3, prim=-0x11d), ValueError, r"prim must be .* got -0x11d"),
    (lambda: ReedSolomon(7, 3, prim=1.5), TypeError, "prim must be an integer"),
    (lambda: ReedSolomon(7, 3, alpha=1), ValueError, "alpha=1 is not a primitive element"),
    (lambda: ReedSolomon(7, 3, alpha=256), ValueError, "alpha=256 is not a primitive"),
    (lambda: ReedSolomon(7, 3, prim=0x13, alpha=6), ValueError, "alpha=6 is not a primitive "
                                                                "element of GF.2.4."),
    (lambda: ReedSolomon(16, 3, prim=0x13), ValueError, r"n must be at most 2\^4 - 1 = 15"),
    (lambda: ReedSolomon(7, 3, fcr=255), ValueError, "fcr must be in 0..254"),
    (lambda: ReedSolomon(7, 3, prim=0xb, fcr=-1), ValueError, "fcr must be in 0..6"),
    (lambda: ReedSolomon(7, 3, layout="reversed"), ValueError, "layout must be one of"),
    (lambda: ReedSolomon(7, 3, interleave=0), ValueError, "interleave must be in 1..255"),
    (lambda: ReedSolomon(7, 3, basis="dual"), ValueError, "prim must be 0x187"),
    (lambda: ReedSolomon(7, 3, basis="normal"), ValueError, "basis must be one of"),
    (lambda: ReedSolomon.preset("ccsds2"), ValueError, "unknown preset 'ccsds2'; the presets "
                                                       "are atsc, ccsds, ccsds-e8"),
    (lambda: ReedSolomon.preset("dvb", t=8), TypeError, "takes overrides of n, k"),
    pytest.param(lambda: ReedSolomon(15, 5, prim=0x13).encode([1, 2, 16, 4, 5]), ValueError,
                 r"message 0, position 2: symbol 16 is not in 0..15", marks=needs_native_field),
    pytest.param(lambda: ReedSolomon(15, 5, prim=0x13).decode([[0] * 14 + [255]]), ValueError,
                 r"word 0, position 14: symbol 255 is not in 0..15", marks=needs_native_field),
    (lambda: ReedSolomon(15, 5, interleave=2).decode_classical([0] * 15), ValueError,
     "a word has 30 symbols, got 15"),
    (lambda: ReedSolomon(15, 5, interleave=2).decode_soft(np.zeros((15, 8))), ValueError,
     r"llr must have shape \(30, 8\) for one block of 2 interleaved codewords"),
    pytest.param(lambda: ReedSolomon.preset("jt65").decode([0] * 63, 26), ValueError,
                 "t_target is wu_decode's, which computes in GF.2..x./0x11d only",
                 marks=needs_native_field),
    # What the message points at exists: the code object's decode(words, radius=).
    pytest.param(lambda: ReedSolomon.preset("jt65").decode([0] * 63, 26), ValueError,
                 r"use ReedSolomon\(...\)\.decode\(words, radius=r\) with r up to max_radius",
                 marks=needs_native_field),
    # A symbol outside a byte names the code's field as one inside a byte does.
    (lambda: ReedSolomon(15, 5, prim=0x13).decode([[0] * 14 + [-1]]), ValueError,
     r"word 0, position 14: symbol -1 is not in 0..15 \(GF\(2\^4\)\)$"),
    (lambda: ReedSolomon(15, 5, prim=0x13).encode([1, 2, 300, 4, 5]), ValueError,
     r"message 0, position 2: symbol 300 is not in 0..15 \(GF\(2\^4\)\)$"),
    (lambda: ReedSolomon(15, 5, prim=0x13).decode_classical(np.array([[0] * 14 + [-1]])),
     ValueError, r"word 0, position 14: symbol -1 is not in 0..15 \(GF\(2\^4\)\)$"),
])
def test_bad_conventions_and_symbols_are_refused_naming_the_parameter(make, error, match):
    with pytest.raises(error, match=match):
        make()


EVERY_CONVENTION = [
    {}, {"layout": "message-first"}, {"interleave": 3}, {"fcr": 5, "alpha": 4},
    pytest.param({"prim": 0x13}, marks=needs_native_field),
    pytest.param({"prim": 0x187, "basis": "dual", "layout": "message-first"},
                 marks=needs_native_field),
]


# An empty batch is no error, with_errors or not, whatever the convention.
@pytest.mark.parametrize("kwargs", EVERY_CONVENTION)
def test_decode_classical_accepts_an_empty_batch(kwargs):
    code = ReedSolomon(15, 5, **kwargs)
    words = np.zeros((0, 15 * code.interleave), np.uint8)
    messages, decoded = code.decode_classical(words)
    got = code.decode_classical(words, with_errors=True)
    assert messages.shape == got.messages.shape == (0, 5 * code.interleave)
    assert decoded.size == got.decoded.size == got.error_count.size == 0
    assert got.errata_positions == ()


# Equal distances are ordered by the caller's message bytes, not by the native form's.
@pytest.mark.parametrize("kwargs", [
    {"prim": 0xb, "layout": "message-first"}, {"prim": 0xb, "alpha": 3}, {"prim": 0xb, "fcr": 2},
])
def test_ties_follow_the_callers_message_bytes(kwargs):
    code = ReedSolomon(7, 2, **kwargs)
    rng = np.random.default_rng(4)
    ordered = 0
    for word in rng.integers(0, 8, (60, 7), dtype=np.uint8):
        found = code.decode(word, radius=4, with_codewords=True)
        distance = [int((c != word).sum()) for c in found.codewords]
        keys = [(d, m.tolist()) for d, m in zip(distance, found.messages)]
        assert keys == sorted(keys)
        flat_sizes, flat = code.decode_flat([word], radius=4)
        assert flat.tolist() == found.messages.tolist()
        ordered += len(set(distance)) < len(distance)
    assert ordered > 10  # ties were there to order


@needs_native_lists
def test_the_issues_tie_is_ordered_by_message_bytes():
    code = ReedSolomon(7, 2, prim=0xb, layout="message-first")
    assert code.decode([7, 5, 2, 0, 4, 1, 4], radius=4).tolist() == [[0, 5], [4, 5], [7, 4]]


@pytest.mark.parametrize(("code", "text"), [
    (lambda: ReedSolomon(15, 5), "ReedSolomon(n=15, k=5): classical radius 5, list radius 7 (max 7)"),
    (lambda: ReedSolomon(15, 5, fcr=2, layout="message-first", interleave=3),
     "ReedSolomon(n=15, k=5, fcr=2, layout='message-first', interleave=3): classical radius 5"),
])
def test_repr_names_what_differs_from_the_default(code, text):
    assert repr(code()).startswith(text)


def translation_cases():
    """Every preset and the random sample, in both layouts, with and without interleaving."""
    out = []
    for name in sorted(PRESETS):
        args = preset_arguments(name, {})
        out.append((name, {key: v for key, v in args.items() if key != "layout"}))
    out += [("-".join(f"{v:#x}" if key == "prim" else str(v) for key, v in args.items()), args)
            for args in random_conventions(2026, 2)]
    return [pytest.param({**args, "layout": layout, "interleave": depth},
                         id=f"{name}-{layout}-{depth}")
            for name, args in out for layout in ("parity-first", "message-first")
            for depth in (1, 3)]


@pytest.mark.parametrize("reference", ["per-position", "numpy"])
@pytest.mark.parametrize("args", translation_cases())
def test_the_native_translation_is_the_reference_one_byte_for_byte(args, reference,
                                                                   monkeypatch):
    import rsl.convention

    code = ReedSolomon(**args)
    n, k, depth = code.n, code.k, code.interleave
    q = 1 << (code.prim.bit_length() - 1)
    messages = random_messages(code, 5, 3)
    rng = np.random.default_rng(8)
    # Blocks whose codewords hold no errata, a correctable mix with erasures, and far more
    # than n - k errata: the failed ones keep their received message symbols.
    words = code.encode(messages)
    erased = np.zeros(words.shape, dtype=bool)
    for row, e, f in [(1, (n - k) // 2, 0), (2, (n - k) // 4, (n - k) // 2), (3, n - k, 0),
                      (4, n, 0)]:
        for i in range(depth):
            where = rng.choice(n, min(n, e + f), replace=False) * depth + i
            words[row, where] ^= rng.integers(1, q, len(where), dtype=np.uint8)
            erased[row, where[:f]] = True

    def run():
        return (code.encode(messages), code.encode(messages[0]),
                code.decode_classical(words), code.decode_classical(words, erasures=erased),
                code.decode_classical(words, erasures=erased, with_errors=True),
                code.decode_classical(words[2], with_errors=True))

    native = run()
    monkeypatch.setattr(rsl.convention, "_TRANSLATION", reference)
    plain = run()
    for got, want in zip(native, plain):
        for a, b in zip(got if isinstance(got, tuple) else [got],
                        want if isinstance(want, tuple) else [want]):
            if isinstance(a, tuple):  # errata positions, one array per block
                assert [x.tolist() for x in a] == [x.tolist() for x in b]
            else:
                assert np.asarray(a).dtype == np.asarray(b).dtype
                assert np.array_equal(a, b)
    assert np.array_equal(native[3][0][:3], messages[:3]) and native[3][1][:3].all()


def identity_tables(n, q):
    return np.tile(np.arange(q, dtype=np.uint8), (n, 1))


def with_row(table, row, values):
    table = table.copy()
    table[row] = values
    return table


BAD_TABLE = with_row(identity_tables(15, 16), 3, [0] * 16)


@pytest.mark.parametrize(("call", "error", "match"), [
    (lambda: _native.encode(15, 5, np.zeros((1, 5), np.uint8), 1, prim=0x13,
                            symbols_in=identity_tables(15, 256)), ValueError,
     r"symbols_in must have shape \(n, 2\^m\) = \(15, 16\)"),
    (lambda: _native.encode(15, 5, np.zeros((1, 5), np.uint8), 1, prim=0x13,
                            symbols_out=identity_tables(15, 16).astype(np.int64)), TypeError,
     "symbols_out must be a uint8 array"),
    (lambda: _native.decode_classical(15, 5, np.zeros((1, 15), np.uint8), None, 1, prim=0x13,
                                      symbols_in=identity_tables(16, 15).T), ValueError,
     "symbols_in must be C-contiguous"),
    (lambda: _native.decode_classical(15, 5, np.zeros((1, 15), np.uint8), None, 1, prim=0x13,
                                      symbols_in=BAD_TABLE), ValueError,
     "symbols_in row 3 is not a bijection of 0..15"),
    # A byte past the field in a table would be read as a symbol by the next lookup.
    (lambda: _native.decode_classical(
        15, 5, np.zeros((1, 15), np.uint8), None, 1, prim=0x13,
        symbols_out=with_row(identity_tables(15, 16), 0, [*range(15), 200])), ValueError,
     "symbols_out row 0 is not a bijection"),
    # A word's symbol past the field would index outside its row of the table.
    (lambda: _native.decode_classical(15, 5, np.full((1, 15), 16, np.uint8), None, 1, prim=0x13,
                                      symbols_in=identity_tables(15, 16)), ValueError,
     "words must hold symbols below 2.4 = 16"),
    (lambda: _native.encode(15, 5, np.zeros((1, 5), np.uint8), 1, interleave=0), ValueError,
     "interleave must be in 1..255, got 0"),
    (lambda: _native.decode_classical(15, 5, np.zeros((1, 15), np.uint8), None, 1, interleave=2),
     ValueError, r"words must have shape \(count, 30\)"),
    (lambda: _native.decode_classical(15, 5, np.zeros((2, 30), np.uint8),
                                      np.zeros((2, 15), np.uint8), 1, interleave=2),
     ValueError, r"erased must have shape \(count, 30\)"),
    # One table for every position: 2^m entries, a bijection, and the same kind both ways.
    (lambda: _native.encode(15, 5, np.zeros((1, 5), np.uint8), 1, prim=0x13,
                            symbols_in=np.arange(15, dtype=np.uint8)), ValueError,
     r"symbols_in must have shape \(n, 2\^m\) = \(15, 16\) or \(2\^m,\) = \(16,\)"),
    (lambda: _native.decode_classical(15, 5, np.zeros((1, 15), np.uint8), None, 1, prim=0x13,
                                      symbols_out=np.array([*range(15), 200], np.uint8)),
     ValueError, "symbols_out row 0 is not a bijection of 0..15"),
    (lambda: _native.decode_classical(15, 5, np.zeros((1, 15), np.uint8), None, 1, prim=0x13,
                                      symbols_in=np.arange(32, dtype=np.uint8)[::2]),
     ValueError, "symbols_in must be C-contiguous"),
    (lambda: _native.encode(15, 5, np.zeros((1, 5), np.uint8), 1, prim=0x13,
                            symbols_in=np.arange(16, dtype=np.uint8),
                            symbols_out=identity_tables(15, 16)), ValueError,
     r"symbols_in and symbols_out must both have shape \(n, 2\^m\) or both \(2\^m,\)"),
    # The generator's first root: an exponent of alpha below its order.
    (lambda: _native.encode(15, 5, np.zeros((1, 5), np.uint8), 1, prim=0x13, fcr=15),
     ValueError, r"fcr must be in 0..14 for GF\(2\^4\), got 15"),
    (lambda: _native.decode_classical(15, 5, np.zeros((1, 15), np.uint8), None, 1, fcr=-1),
     ValueError, r"fcr must be in 0..254 for GF\(2\^8\), got -1"),
    (lambda: _native.decode_classical(15, 5, np.zeros((1, 15), np.uint8), None, 1, fcr=2**70),
     ValueError, r"fcr must be in 0..254 for GF\(2\^8\), got 1180591620717411303424"),
    (lambda: _native.encode(15, 5, np.zeros((1, 5), np.uint8), 1, fcr=1.0), TypeError,
     "fcr must be an int"),
])
def test_the_native_translation_refuses_tables_and_blocks_it_cannot_read(call, error, match):
    with pytest.raises(error, match=match):
        call()
