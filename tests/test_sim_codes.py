"""The simulator on other codes than rsl_engine's own: presets and conventions, GF(2^m) for
m < 8, their frames, counts, tails, table and points file."""

import csv
import math

import numpy as np
import pytest
from scipy.stats import binom, norm

from fer_reference import count
from rsl.channels import frames
from rsl.cli import main
from rsl.sim import Counts, Point, Run, chunk_rng, run_point
from rsl.sim.run import block_rng
from rsl.sim.sources import code_of, decode_and_count
from rsl.soft.channels import soft_frames

pytestmark = pytest.mark.usefixtures("in_tmp_dir")


@pytest.mark.parametrize(
    "n, k, code, channel, value",
    [
        (15, 5, "prim=0x13", "exact", 6),
        (63, 12, "jt65", "qsc", 0.4),
        (15, 7, "prim=0x13,fcr=1", "awgn", 1.0),
        (8, 3, "datamatrix", "qsc", 0.5),
    ],
)
def test_hard_frames_lie_in_the_codes_field(n, k, code, channel, value):
    run = Run(n, k, channel, seed=3, code=code)
    coder, q = code_of(n, k, code), 1 << run.bits
    msgs, received, _ = frames(coder, run, value, 3000, chunk_rng(run, value, 0))
    assert msgs.max() == received.max() == q - 1  # every symbol value, none beyond the field
    errors = received ^ coder.encode(msgs)
    hits = errors[errors != 0]
    assert np.array_equal(np.unique(hits), np.arange(1, q))  # every non-zero error value
    if channel == "exact":
        assert (np.count_nonzero(errors, axis=1) == value).all()
    if channel == "awgn":  # m bits per symbol, each flipping with pb
        pb = norm.sf(math.sqrt(2 * k / n * 10 ** (value / 10)))
        bits = int(np.bitwise_count(errors).sum())
        assert abs(bits - errors.size * run.bits * pb) < 5 * math.sqrt(errors.size * 4 * pb)


@pytest.mark.parametrize("channel", ["awgn", "fsk"])
def test_soft_frames_lie_in_the_codes_field(channel):
    run = Run(63, 12, channel, seed=4, decoders="classical,gmd", code="jt65")
    coder = code_of(63, 12, "jt65")
    msgs, hard, soft, _ = soft_frames(coder, run, 20.0, 400, block_rng(run, 20.0, 0, 0))
    assert msgs.max() == 63 and hard.max() < 64
    assert soft.shape == ((400, 63, 6) if channel == "awgn" else (400, 63, 64))
    # A clean channel: the hard decisions are the code's own codewords, in its layout.
    assert np.array_equal(hard, coder.encode(msgs))


@pytest.mark.parametrize(
    "n, k, code, channel, value, threshold",
    [
        (15, 5, "prim=0x13", "qsc", 0.45, 0.0),  # lists of more than one candidate
        (63, 12, "jt65", "exact", 30, 0.0),  # between the radii, message-first words
        (63, 12, "jt65", "exact", 38, 0.0),  # beyond the list radius: empty lists
        (204, 188, "dvb", "qsc", 0.06, 0.0),
        # erasures: the classical decoder decodes words whose list is empty, and those still
        # deliver their received message part
        (15, 7, "prim=0x13", "awgn", -1.0, 0.4),
    ],
)
def test_another_codes_hard_decoders_count_as_the_native_tally_does(n, k, code, channel,
                                                                    value, threshold):
    run = Run(n, k, channel, seed=9, code=code, erasure_threshold=threshold)
    coder = code_of(n, k, code)
    sent = frames(coder, run, value, 600, chunk_rng(run, value, 0))
    msgs, received, erased = sent
    part = slice(0, k) if coder.layout == "message-first" else slice(n - k, None)
    classical = coder.decode_classical(received, erasures=erased)
    lists = coder.decode_flat(received)
    if threshold:
        assert ((lists[0] == 0) & classical[1]).any()
    expected = count(coder, msgs, received, lists, classical, message_part=part)
    if not threshold:  # the case reaches beyond the classical radius where it should
        reaches_further = coder.list_radius > coder.classical_radius and value != 38
        assert (expected.list_errors < expected.classical_errors) == reaches_further
    got = decode_and_count(run, sent, 2)
    assert got == expected
    if value == 0.45:
        assert got.list_multi > 0


@pytest.mark.parametrize(
    "n, k, code, channel, value, m",
    [
        (15, 5, "prim=0x13", "qsc", 0.3, 4),
        (204, 188, "dvb", "qsc", 0.04, 8),
        (15, 7, "prim=0x13", "awgn", 4.0, 4),  # a symbol errs when any of its 4 bits does
    ],
)
def test_classical_fer_is_the_binomial_tail_of_m_bit_symbols(n, k, code, channel, value, m):
    run = Run(n, k, channel, seed=5, max_errors=10**9, max_frames=3000, code=code)
    rec = run_point(run, value).record(run)
    pb = norm.sf(math.sqrt(2 * k / n * 10 ** (value / 10)))
    ps = value if channel == "qsc" else 1 - (1 - pb) ** m
    assert rec["tail_classical"] == pytest.approx(binom.sf((n - k) // 2, n, ps))
    assert rec["classical_fer_low"] <= rec["tail_classical"] <= rec["classical_fer_high"], rec
    assert 0.05 < rec["tail_classical"] < 0.95


# BER and throughput count m bits for each message symbol of a code over GF(2^m).
@pytest.mark.parametrize("n, k, code, m", [(15, 5, "", 8), (63, 12, "jt65", 6),
                                           (15, 5, "prim=0x13", 4)])
def test_ber_and_throughput_count_the_fields_bits(n, k, code, m):
    run = Run(n, k, "qsc", code=code)
    counts = Counts(frames=100, list_errors=3, list_bits=40, classical_errors=5,
                    classical_bits=90)
    rec = Point.of(0.1, counts, 2.0).record(run)
    assert rec["list_ber"] == pytest.approx(40 / (100 * k * m))
    assert rec["classical_ber"] == pytest.approx(90 / (100 * k * m))
    assert rec["mbps"] == pytest.approx(100 * k * m / 2.0 / 1e6)


def frame_errors(out):
    """The frame errors of each decoder on the table's last line."""
    return tuple(int(cell.split()[0]) for cell in out.splitlines()[-1].split("|")[1:4])


def test_jt65_fsk_soft_decoding_beats_classical_and_the_seed_repeats_it(capsys):
    argv = ["simulate", "--code", "jt65", "--channel", "fsk", "--snr2500=-24",
            "--decoders", "classical,list,erasures:200", "--max-frames", "200", "--no-progress"]
    assert main(argv) == 0
    out = capsys.readouterr().out
    assert out.startswith("RS(63, 12) over GF(2^6) modulo 0x43, alpha 2, first root alpha^3, "
                          "message-first (jt65)")
    classical, listed, soft = frame_errors(out)
    assert out.splitlines()[-1].split("|")[0].split()[1] == "200"  # every frame ran
    assert soft < listed < classical and soft < 0.5 * classical, out
    assert main(argv) == 0
    assert frame_errors(capsys.readouterr().out) == (classical, listed, soft)  # seed alone
    assert main([*argv, "--seed", "1"]) == 0
    assert frame_errors(capsys.readouterr().out) != (classical, listed, soft)


def test_the_points_file_names_another_code_and_resume_checks_it(in_tmp_dir, capsys):
    base = ["simulate", "--p", "0.3", "--max-frames", "300", "--no-progress"]
    assert main([*base, "--out", "own.csv"]) == 0
    with open("own.csv") as f:
        assert "code" not in next(csv.reader(f))  # rsl_engine's own code keeps its columns
    small = [*base, "--prim", "0x13", "-n", "15", "-k", "5", "--out", "gf16.csv"]
    assert main(small) == 0
    with open("gf16.csv") as f:
        rows = list(csv.DictReader(f))
    assert [row["code"] for row in rows] == ["prim=0x13"]
    capsys.readouterr()
    assert main([*small, "--fcr", "1", "--resume"]) == 2
    assert "holds a different run (its code differ)" in capsys.readouterr().err
    assert main([*small, "--resume"]) == 0  # the same run: its point is kept, not rerun
    with open("gf16.csv") as f:
        assert len(list(csv.DictReader(f))) == 1


@pytest.mark.parametrize("argv, message", [
    (["--code", "jt65", "--interleave", "2", "--p", "0.1"], "interleave must be 1, got 2"),
    (["--prim", "0x13", "-n", "31", "-k", "11", "--p", "0.1"], "n"),
    (["--code", "nosuch", "--p", "0.1"], "unknown preset 'nosuch'"),
    (["--code", "jt65", "-k", "70", "--p", "0.1"], "k must be"),
    (["--prim", "0x13", "-n", "15", "-k", "5", "--radius", "9", "--p", "0.1"],
     "radius must be in"),
])
def test_bad_codes_are_refused_before_any_work(in_tmp_dir, capsys, argv, message):
    try:
        status = main(["simulate", *argv, "--out", "x.csv", "--plot", "x.png", "--no-progress"])
    except SystemExit as e:  # refused by the argument parser
        status = e.code
    out, err = capsys.readouterr()
    assert (status, out) == (2, "")
    assert message in err and len(err.splitlines()) == 1, err
    assert list(in_tmp_dir.iterdir()) == []
