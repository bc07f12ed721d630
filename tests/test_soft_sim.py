"""The simulator's soft channels (BPSK samples with LLRs, noncoherent FSK tone energies) and
decoders run side by side on the same frames."""

import csv
import math

import numpy as np
import pytest

import rsl
from rsl.channels import symbol_error_probability
from rsl.cli import main
from rsl.sim import Run, chunk_result, local_chunks, parse_decoders, run_point
from rsl.sim.run import block_rng
from rsl.sim.sources import code_of
from rsl.soft.channels import snr2500_offset, soft_frames

pytestmark = pytest.mark.usefixtures("in_tmp_dir")


def draw(run, value, count, block=0):
    return soft_frames(code_of(run.n, run.k), run, value, count, block_rng(run, value, 0, block))


@pytest.mark.parametrize("channel, value", [("awgn", 3.0), ("fsk", 2.0)])
def test_a_blocks_samples_depend_on_its_seed_point_and_place_alone(channel, value):
    run = Run(15, 7, channel, seed=3, decoders="classical,gmd")
    first, again = draw(run, value, 20), draw(run, value, 20)
    for a, b in zip(first, again):
        assert (a is None and b is None) or np.array_equal(a, b)
    assert not np.array_equal(draw(run, value, 20, block=1)[2], first[2])
    other_seed = Run(15, 7, channel, seed=4, decoders="classical,gmd")
    assert not np.array_equal(draw(other_seed, value, 20)[2], first[2])


@pytest.mark.parametrize("channel, value", [("awgn", 2.5), ("fsk", 1.0)])
def test_soft_points_are_the_same_on_one_thread_or_two_and_whatever_decoders_sit_beside(
        channel, value):
    run = Run(15, 7, channel, seed=5, decoders="classical,list,gmd,chase:3", max_errors=30,
              max_frames=3000, chunk=512)
    one = run_point(run, value, local_chunks(1)).counts()
    assert run_point(run, value, local_chunks(2)).counts() == one
    assert one.classical_errors >= 30 and len(one.soft) == 2
    # The frames do not depend on the decoders: the classical decoder sees the same ones.
    alone = Run(15, 7, channel, seed=5, decoders="classical,chase:2", max_errors=30,
                max_frames=3000, chunk=512)
    assert chunk_result(alone, value, 1, 512).counts.classical_errors == \
        chunk_result(run, value, 1, 512).counts.classical_errors


@pytest.mark.parametrize("channel, value", [("awgn", 4.0), ("awgn", 6.0), ("fsk", 1.0),
                                            ("fsk", 4.0)])
def test_the_samples_hard_decisions_err_as_often_as_the_channel_says(channel, value):
    run = Run(31, 11, channel, decoders="classical,gmd")
    msgs, hard, _, _ = draw(run, value, 600)  # 18 600 symbols
    wrong = np.count_nonzero(hard != code_of(31, 11).encode(msgs))
    trials, p = hard.size, symbol_error_probability(run, value)
    assert abs(wrong - trials * p) < 5 * math.sqrt(trials * p * (1 - p)) + 1, (wrong, trials * p)


def test_llrs_and_likelihoods_agree_with_the_hard_decisions():
    run = Run(15, 7, "awgn", decoders="gmd")
    _, hard, llr, _ = draw(run, 1.0, 50)
    bits = np.unpackbits(hard[..., None], axis=-1, bitorder="little")
    assert np.array_equal(bits == 1, llr < 0)
    _, hard, probs, _ = draw(Run(15, 7, "fsk", decoders="gmd"), 1.0, 50)
    assert probs.shape == (50, 15, 256) and np.isfinite(probs).all() and (probs >= 0).all()
    assert np.array_equal(np.argmax(probs, axis=-1), hard)  # the strongest tone is most likely
    assert np.array_equal(probs.max(axis=-1), np.ones((50, 15)))


@pytest.mark.parametrize("channel", ["awgn", "fsk"])
def test_a_clean_channel_decodes_every_frame_with_every_decoder(channel):
    run = Run(15, 7, channel, decoders="classical,list,gmd,chase:2", max_frames=600)
    point = run_point(run, 14.0)
    assert point.frames == 600
    assert point.classical_errors == point.list_errors == 0 and point.soft == ((0, 0, 0, 0),) * 2


def test_the_fsk_classical_fer_is_the_binomial_tail_of_its_symbol_errors():
    run = Run(15, 7, "fsk", seed=1, decoders="classical,gmd", max_errors=10**6, max_frames=3000)
    rec = run_point(run, 3.5).record(run)
    assert 0.1 < rec["tail_classical"] < 0.5
    assert rec["classical_fer_low"] <= rec["tail_classical"] <= rec["classical_fer_high"], rec
    assert rec["gmd_fer"] < rec["classical_fer"]


def test_the_sample_path_and_the_hard_pattern_path_give_the_same_classical_fer():
    def interval(decoders):
        run = Run(15, 7, "awgn", seed=1, decoders=decoders, max_errors=10**6, max_frames=4000)
        rec = run_point(run, 5.5).record(run)
        return rec["classical_fer_low"], rec["classical_fer_high"], rec["tail_classical"]

    (lo, hi, tail), (lo_s, hi_s, tail_s) = interval("classical"), interval("classical,gmd")
    assert tail == tail_s and 0.2 < tail < 0.4
    # The classical decoder fails exactly beyond its radius: both paths measure the tail.
    assert lo <= tail <= hi and lo_s <= tail <= hi_s, (lo, hi, lo_s, hi_s, tail)


def test_soft_decoders_beat_the_classical_decoder_on_the_same_frames():
    run = Run(15, 7, "awgn", seed=2, decoders="classical,gmd,chase:4", max_errors=10**6,
              max_frames=3000)
    point = run_point(run, 5.5)
    classical = point.classical_errors
    (gmd, *_), (chase, *_) = point.soft
    assert gmd < 0.8 * classical and chase < 0.8 * classical, (classical, gmd, chase)


@pytest.mark.parametrize("text, normal", [
    ("classical,list", "classical,list"),
    (" gmd , chase ", "gmd,chase:4"),
    ("chase:16,list", "chase:16,list"),
])
def test_decoder_lists_are_normalised(text, normal):
    assert parse_decoders(text) == normal


@pytest.mark.parametrize("text, message", [
    ("classical,fast", "unknown decoder 'fast': the decoders are classical, list, "),
    ("chase:0", r"decoder 'chase:0': eta must be in 1\.\.16, got 0"),
    ("chase:x", "a decoder is NAME or NAME:INTEGER, got 'chase:x'"),
    ("gmd:3", "decoder 'gmd' takes no parameter"),
    ("list:2", "decoder 'list' takes no parameter"),
    ("chase,chase:4", "a decoder is named twice"),
    ("classical,,list", "decoders must be a comma list of names"),
    ("", "decoders must be a comma list of names"),
])
def test_bad_decoder_lists_are_refused(text, message):
    with pytest.raises(ValueError, match=message):
        parse_decoders(text)


@pytest.mark.parametrize("argv, message", [
    (["--decoders", "classical,fast"], "argument --decoders: unknown decoder 'fast'"),
    (["--decoders", "chase:99", "--ebn0", "3"], "argument --decoders: decoder 'chase:99': eta "
     "must be in 1..16"),
    (["--decoders", "chase:16", "--ebn0", "3"], "decoder 'chase:16': eta must be in 1..15"),
    (["--decoders", "classical,gmd", "--p", "0.1"], "soft decoders (gmd) need a channel with "
     "reliabilities: awgn or fsk, not qsc"),
    (["--decoders", "chase:3"], "soft decoders (chase:3) need a channel with reliabilities: "
     "awgn or fsk, not exact"),
    (["--snr2500=-20", "--ebn0", "3"], "give the fsk points as --ebn0 or as --snr2500, not both"),
    (["--channel", "fsk"], "--channel fsk needs --ebn0 or --snr2500"),
    (["--symbol-time", "0.5", "--channel", "fsk", "--ebn0", "3"],
     "--symbol-time goes with --snr2500"),
    (["--snr2500=-20", "--erasure-threshold", "0.2"],
     "--erasure-threshold is for --channel awgn, not fsk"),
])
def test_bad_decoder_and_channel_options_fail_before_any_work(in_tmp_dir, capsys, argv,
                                                              message):
    try:
        status = main(["simulate", "-n", "15", "-k", "7", *argv, "--out", "x.csv", "--plot",
                       "x.png", "--no-progress"])
    except SystemExit as e:  # refused by the argument parser
        status = e.code
    out, err = capsys.readouterr()
    assert (status, out) == (2, "")
    assert message in err
    assert list(in_tmp_dir.iterdir()) == []


def test_snr_in_2500_hz_sets_the_fsk_points_eb_n0(in_tmp_dir, capsys):
    offset = snr2500_offset(15, 7, 8, 0.5)
    assert offset == pytest.approx(10 * math.log10(2500 * 0.5 * 15 / (7 * 8)))
    status = main(["simulate", "-n", "15", "-k", "7", "--snr2500=-20", "--symbol-time", "0.5",
                   "--max-frames", "300", "--out", "fsk.csv", "--no-progress"])
    assert status == 0
    assert f"SNR in 2500 Hz = Eb/N0 - {offset:.2f} dB" in capsys.readouterr().out
    (row,) = csv.DictReader((in_tmp_dir / "fsk.csv").read_text().splitlines())
    assert row["channel"] == "fsk" and float(row["value"]) == pytest.approx(offset - 20)


RUN = ["simulate", "-n", "15", "-k", "7", "--ebn0", "2,6", "--decoders", "classical,gmd,chase:2",
       "--max-errors", "20", "--max-frames", "2000", "--seed", "3", "--no-progress"]


def read(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def test_two_soft_decoders_end_to_end_table_points_file_and_plot(in_tmp_dir, capsys):
    assert main([*RUN, "--out", "run.csv", "--plot", "run.png"]) == 0
    lines = capsys.readouterr().out.splitlines()
    titles = next(line for line in lines if line.lstrip().startswith("|"))
    assert [t.strip() for t in titles.split("|")[1:4]] == ["classical", "gmd", "chase:2"]
    assert lines[-1] == f"plot: {in_tmp_dir / 'run.png'}"
    assert (in_tmp_dir / "run.png").read_bytes()[:4] == b"\x89PNG"
    records = read("run.csv")
    assert [r["value"] for r in records] == ["2.0", "6.0"]
    for r in records:
        assert r["decoders"] == "classical,gmd,chase:2" and "list_errors" not in r
        for who in ("classical", "gmd", "chase2"):
            errors, frames = int(r[f"{who}_errors"]), int(r["frames"])
            assert float(r[f"{who}_fer"]) == errors / frames
            assert float(r[f"{who}_fer_low"]) <= errors / frames <= float(r[f"{who}_fer_high"])
            assert float(r[f"{who}_ms_per_frame"]) > 0 and float(r[f"{who}_frames_per_s"]) > 0
        # every decoder reached the stopping rule, or the budget ran out
        assert min(int(r[f"{w}_errors"]) for w in ("classical", "gmd", "chase2")) >= 20 or \
            int(r["frames"]) == 2000
    # Resuming with the same decoders keeps the points; with others it is refused.
    assert main([*RUN, "--out", "run.csv", "--resume"]) == 0
    assert read("run.csv") == records
    capsys.readouterr()
    other = [a if a != "classical,gmd,chase:2" else "classical,gmd" for a in RUN]
    assert main([*other, "--out", "run.csv", "--resume"]) == 2
    assert "holds a different run (its decoders differ" in capsys.readouterr().err


def test_the_fer_plot_draws_one_curve_per_decoder():
    pytest.importorskip("matplotlib")
    from rsl.sim import Counts, Point
    from rsl.sim.plots import fer_figure

    run = Run(15, 7, "awgn", decoders="classical,gmd,chase:2")
    points = [Point.of(v, Counts(frames=1000, classical_errors=e,
                                 soft=((e // 2, 0, 0, 0), (0, 0, 0, 0))), 1.0, (0.1, 0.2, 0.3))
              for v, e in ((2.0, 300), (3.0, 40))]
    legend = fer_figure(run, points, None).axes[0].get_legend()
    labels = [text.get_text() for text in legend.get_texts()]
    assert [label.split(",")[0].split(":")[0] for label in labels[:5]] == [
        "classical decoder", "gmd (soft)", "chase", "maximum-likelihood lower bound",
        "P(more than 4 symbol errors)"]
    assert "chase:2 (soft): no frame error" in labels[2]


def test_soft_decoders_count_as_decode_soft_answers():
    run = Run(15, 7, "fsk", seed=9, decoders="gmd,chase:3", channel_impl="numpy")
    code = rsl.ReedSolomon(15, 7)
    got = chunk_result(run, 1.5, 0, 64).counts
    msgs, _, probs, _ = soft_frames(code, run, 1.5, 64, block_rng(run, 1.5, 0, 0))
    likelier = np.zeros(len(msgs), bool)
    sent = code.encode(msgs)
    for (errors, symbols, bits, undetected), (method, params) in zip(
            got.soft, [("gmd", {}), ("chase", {"eta": 3})]):
        r = code.decode_soft(probs=probs, method=method, with_codewords=True, **params)
        decoded, ok = r.messages, r.decoded
        wrong = (decoded != msgs).any(axis=1)
        bad = ~ok | wrong
        diff = decoded ^ msgs
        assert errors == bad.sum() > 0
        assert symbols == np.count_nonzero(diff[bad])
        assert bits == np.bitwise_count(diff[bad]).sum()
        assert undetected == (ok & wrong).sum()
        # The sent codeword's distance in the same metric as the delivered one's.
        rows = np.arange(len(msgs))[:, None]
        hard = probs.argmax(axis=-1)
        sent_distance = np.log(probs[rows, np.arange(15), hard] /
                               probs[rows, np.arange(15), sent]).sum(axis=1)
        likelier |= wrong & (r.distances < sent_distance - 1e-9)
    assert got.ml_bound == likelier.sum()


@pytest.mark.parametrize("decoders, kept", [
    ("classical", ("frames", "classical_errors", "classical_symbols", "classical_bits")),
    ("list", ("frames", "list_errors", "list_multi", "list_candidates", "list_symbols",
              "list_bits")),
])
def test_one_hard_decoder_alone_counts_as_in_a_run_of_both(decoders, kept):
    from rsl.sim.sources import chunk_frames, decode_and_count

    both, alone = Run(31, 11, "qsc", seed=4), Run(31, 11, "qsc", seed=4, decoders=decoders)
    sent = chunk_frames(both, 0.33, 0, 300)
    full, part = decode_and_count(both, sent, 1), decode_and_count(alone, sent, 1)
    assert full.classical_errors > 0 and full.list_errors > 0
    for name in full._fields:
        assert getattr(part, name) == (getattr(full, name) if name in kept else
                                       () if name == "soft" else 0), name


@pytest.mark.parametrize("esn0", [1e-30, 0.5, 10.0, 60.0, 200.0])
def test_binary_fsk_errs_as_its_closed_form_says(esn0):
    from rsl.channels import fsk_symbol_error_probability

    assert fsk_symbol_error_probability(1, esn0) == pytest.approx(math.exp(-esn0 / 2) / 2,
                                                                  rel=1e-4)


@pytest.mark.parametrize("m", [4, 8])
def test_fsk_symbol_errors_fall_smoothly_with_the_snr(m):
    from rsl.channels import fsk_symbol_error_probability

    values = [fsk_symbol_error_probability(m, e) for e in np.linspace(1e-6, 150, 300)]
    assert values[0] == pytest.approx(1 - 2.0**-m, rel=1e-5)
    ratios = np.array(values[1:]) / np.array(values[:-1])
    assert (ratios < 1).all() and (ratios > 0.5).all()  # no jump where the method changes


@pytest.mark.parametrize("channel", ["awgn", "fsk"])
@pytest.mark.parametrize("value", [-1e6, -300.0, 300.0, 1e6])
def test_extreme_channel_points_run_without_warnings(channel, value):
    run = Run(15, 7, channel, decoders="classical,list,gmd,chase:2", max_frames=300)
    with np.errstate(over="raise", invalid="raise", divide="raise"):  # underflow is fine
        import warnings

        with warnings.catch_warnings():
            warnings.simplefilter("error")
            point = run_point(run, value)
            record = point.record(run)
    clean = value > 0
    assert point.classical_errors == (0 if clean else point.frames)
    assert record["tail_classical"] == (0.0 if clean else 1.0)
