"""The standards' own names for a symbol: QR versions and levels, Data Matrix sizes, and the
blocks each symbol splits its codewords into."""

import numpy as np
import pytest

from rsl import ReedSolomon
from rsl.conventions import DATAMATRIX_SIZES, QR_LEVELS, datamatrix_blocks, qr_blocks


def test_the_qr_blocks_are_those_another_qr_encoder_uses():
    consts = pytest.importorskip("segno.consts")
    level = {"L": consts.ERROR_LEVEL_L, "M": consts.ERROR_LEVEL_M, "Q": consts.ERROR_LEVEL_Q,
             "H": consts.ERROR_LEVEL_H}
    for version in range(1, 41):
        for name in QR_LEVELS:
            theirs = [(ec.num_total, ec.num_data) for ec in consts.ECC[version][level[name]]
                      for _ in range(ec.num_blocks)]
            assert qr_blocks(version, name) == theirs, (version, name)


def test_the_datamatrix_blocks_fill_the_symbols_data_region():
    # ECC 200: a symbol of R x C modules has finder patterns around each data region (1, 2x2,
    # 4x4 or 6x6 regions, or 1 or 2 side by side in a rectangle); its codewords fill the
    # regions' modules, 8 each, and the blocks hold them all.
    for size in DATAMATRIX_SIZES:
        rows, cols = map(int, size.split("x"))
        if rows == cols:
            regions = 1 if rows <= 26 else 2 if rows <= 52 else 4 if rows <= 104 else 6
            across = down = regions
        else:
            across, down = (2 if cols > 26 else 1), 1
        modules = (rows - 2 * down) * (cols - 2 * across)
        blocks = datamatrix_blocks(size)
        assert sum(n for n, _ in blocks) == modules // 8, size
        assert len({n - k for n, k in blocks}) == 1, size  # every block has the same checks


@pytest.mark.parametrize("keywords, n, k, symbol", [
    ({"version": 5, "level": "Q"}, 33, 15, "QR 5-Q, block 1 of 4: 2 × RS(33, 15), 2 × RS(34, 16)"),
    ({"version": 5, "level": "q", "block": 3}, 34, 16,
     "QR 5-Q, block 4 of 4: 2 × RS(33, 15), 2 × RS(34, 16)"),
    ({}, 26, 19, "QR 1-L, block 1 of 1: 1 × RS(26, 19)"),
    ({"version": 40, "level": "H"}, 45, 15, "QR 40-H, block 1 of 81: 20 × RS(45, 15), "
     "61 × RS(46, 16)"),
])
def test_a_qr_preset_names_its_symbol_and_blocks(keywords, n, k, symbol):
    code = ReedSolomon.preset("qr", **keywords)
    assert (code.n, code.k, code.symbol) == (n, k, symbol)
    assert repr(code).endswith(f"; {symbol}")


def test_a_datamatrix_preset_says_which_size_it_took():
    assert ReedSolomon.preset("datamatrix").symbol == "Data Matrix 10x10, block 1 of 1: " \
        "1 × RS(8, 3)"
    code = ReedSolomon.preset("datamatrix", size="144x144", block=9)
    assert (code.n, code.k, code.prim, code.fcr) == (217, 155, 0x12D, 1)


@pytest.mark.parametrize("version, level", [(5, "Q"), (13, "H"), (40, "M")])
def test_each_block_of_a_symbol_is_the_codeword_another_qr_encoder_makes(version, level):
    encoder = pytest.importorskip("segno.encoder")
    consts = pytest.importorskip("segno.consts")
    blocks = qr_blocks(version, level)
    data = np.random.default_rng(version).integers(0, 256, sum(k for _, k in blocks), np.uint8)
    buff = encoder.Buffer()
    buff.extend(np.unpackbits(data).tolist())
    errors = {"L": consts.ERROR_LEVEL_L, "M": consts.ERROR_LEVEL_M, "Q": consts.ERROR_LEVEL_Q,
              "H": consts.ERROR_LEVEL_H}
    theirs, checks = encoder.make_blocks(consts.ECC[version][errors[level]], buff)
    for j, (d, c) in enumerate(zip(theirs, checks, strict=True)):
        code = ReedSolomon.preset("qr", version=version, level=level, block=j)
        word = code.encode(np.frombuffer(bytes(d), np.uint8))
        assert bytes(word) == bytes(d) + bytes(c), j
        word[: code.classical_radius] ^= 1
        assert bytes(code.decode(word)[0]) == bytes(d)


@pytest.mark.parametrize("call, error, message", [
    (lambda: qr_blocks(0, "L"), ValueError, "QR version must be in 1..40, got 0"),
    (lambda: qr_blocks(1, "X"), ValueError, "QR level must be one of L, M, Q, H, got 'X'"),
    (lambda: ReedSolomon.preset("qr", version=5, level="Q", block=4), ValueError,
     r"block must be in 0\.\.3 for QR 5-Q, got 4"),
    (lambda: ReedSolomon.preset("datamatrix", size="11x11"), ValueError,
     "Data Matrix size must be one of 10x10, 12x12"),
    (lambda: ReedSolomon.preset("qr", size="10x10"), TypeError,
     "preset 'qr' takes version, level, block; got size"),
    (lambda: ReedSolomon.preset("dvb", version=2), TypeError,
     "preset 'dvb' has one size: version apply to qr and datamatrix"),
])
def test_a_symbol_the_standard_does_not_have_is_refused(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_sizes_given_outright_leave_the_symbol_unnamed():
    assert ReedSolomon.preset("qr", n=44, k=34).symbol is None
