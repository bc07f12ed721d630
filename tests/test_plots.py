"""The figures of rsl.sim.plots, read from matplotlib's own objects: what each curve is, what
its legend calls it, where a point without frame errors is drawn."""

import pytest

from rsl.sim import Counts, Point, Run, fer_interval, tails
from rsl.sim.plots import fer_figure, success_figure
from rsl.sim.table_text import header
from rsl.sim.table import Row

pytest.importorskip("matplotlib")


def point(value, frames, list_errors, classical_errors):
    return Point.of(value, Counts(frames=frames, list_errors=list_errors,
                                  classical_errors=classical_errors), 1.0)


QSC = Run(31, 11, "qsc")
MEASURED = [point(0.3, 1000, 20, 60), point(0.35, 1000, 90, 200)]
TAILS = ["P(more than 10 symbol errors)", "P(more than 12 symbol errors)"]


@pytest.mark.parametrize("run, points, radius, labels", [
    pytest.param(QSC, MEASURED, 12, [
        "classical decoder, 95 % interval", "list decoder (Wu), 95 % interval", *TAILS,
    ], id="two decoders"),
    pytest.param(QSC, [point(0.2, 4000, 0, 3), *MEASURED], 12, [
        "classical decoder, 95 % interval", "list decoder (Wu), 95 % interval",
        "list decoder (Wu): no frame error, 95 % upper bound", *TAILS,
    ], id="a point without list-decoder frame errors"),
    pytest.param(Run(255, 223, "qsc"), [point(0.05, 1000, 30, 30), point(0.06, 1000, 0, 0)],
                 None, [
        "list decoder = classical decoder (no list decoding for this code), 95 % interval",
        "list decoder = classical decoder (no list decoding for this code): no frame error, "
        "95 % upper bound",
        "P(more than 16 symbol errors)",
    ], id="a code without list decoding"),
    pytest.param(QSC, [point(0.3, 1000, 20, 20), point(0.32, 1000, 25, 25)], 12, [
        "list decoder = classical decoder (same frame errors at every point), 95 % interval",
        *TAILS,
    ], id="both decoders with the same counts"),
    pytest.param(Run(31, 11, "awgn", erasure_threshold=0.3), [point(2.0, 1000, 50, 80)], 12, [
        "classical decoder, 95 % interval", "list decoder (Wu), 95 % interval",
        "errors-and-erasures tail: P(2e + f > n - k = 20)", TAILS[1],
    ], id="erasures"),
    # The exact channel's axis counts errors: the radii are marked on it, as the success
    # curve marks them.
    pytest.param(Run(15, 5, "exact"), [point(6, 100, 0, 100), point(8, 100, 100, 100)], 7, [
        "classical decoder, 95 % interval", "list decoder (Wu), 95 % interval",
        "list decoder (Wu): no frame error, 95 % upper bound", "classical radius 5",
        "list radius 7",
    ], id="exact channel"),
    pytest.param(Run(15, 5, "exact", decoders="classical"), [point(6, 100, 0, 100)], 7, [
        "classical decoder, 95 % interval", "classical radius 5",
    ], id="exact channel, classical decoder alone"),
])
def test_each_curve_is_named_for_what_it_shows(run, points, radius, labels):
    ax = fer_figure(run, points, radius).axes[0]
    assert [t.get_text() for t in ax.get_legend().get_texts()] == labels
    note = ": the list decoder never runs for this code" if radius is None else ""
    assert ax.get_title() == f"RS({run.n}, {run.k}) over GF(2^8), {run.channel} channel{note}"


def test_a_point_without_frame_errors_is_its_upper_bound_not_a_measurement():
    points = [point(0.2, 4000, 0, 3), *MEASURED]
    ax = fer_figure(QSC, points, 12).axes[0]
    bound = [line for line in ax.get_lines() if line.get_marker() == "v"]
    assert len(bound) == 1
    assert list(bound[0].get_xdata()) == [0.2]
    assert list(bound[0].get_ydata()) == [fer_interval(0, 4000)[2]]
    measured = {c.get_label(): c.lines[0] for c in ax.containers}
    assert list(measured["list decoder (Wu), 95 % interval"].get_xdata()) == [0.3, 0.35]
    assert list(measured["list decoder (Wu), 95 % interval"].get_ydata()) == [0.02, 0.09]
    assert list(measured["classical decoder, 95 % interval"].get_ydata()) == [3 / 4000, 0.06, 0.2]


def test_the_erasure_tail_drawn_is_the_one_the_table_header_names():
    run = Run(31, 11, "awgn", erasure_threshold=0.3)
    ax = fer_figure(run, [point(2.0, 1000, 50, 80), point(3.0, 1000, 5, 20)], 12).axes[0]
    [tail] = [line for line in ax.get_lines() if line.get_label().startswith("errors-and")]
    x, y = tail.get_xdata(), tail.get_ydata()
    assert [y[0], y[-1]] == pytest.approx([tails(run, x[0])[0], tails(run, x[-1])[0]])
    assert "errors-and-erasures tail: P(2e + f > n - k)" in "\n".join(header(run, 12))


@pytest.mark.parametrize("n, k, labels, title", [
    (15, 5, ["message in list", "classical radius 5", "list radius 7"],
     "RS(15, 5) over GF(2^8): every codeword within the list radius"),
    (255, 223, ["message in list", "classical radius 16"],
     "RS(255, 223) over GF(2^8): the list decoder never runs, decoding is classical"),
])
def test_the_success_curve_marks_a_list_radius_only_where_the_list_decoder_runs(n, k, labels,
                                                                               title):
    ax = success_figure([Row(16, 1.0, 1.0, 0.001), Row(17, 0.0, 0.0, 0.001)], n, k).axes[0]
    assert ax.get_legend_handles_labels()[1] == labels
    assert ax.get_title() == title


# A code over GF(2^m) says so in every title, not GF(2^8).
def test_titles_name_the_codes_field():
    run = Run(63, 12, "qsc", code="jt65")
    assert fer_figure(run, [point(0.4, 100, 5, 9)], 13).axes[0].get_title().startswith(
        "RS(63, 12) over GF(2^6), qsc channel")
    rows = [Row(16, 1.0, 1.0, 0.001)]
    assert success_figure(rows, 15, 5, 4).axes[0].get_title().startswith("RS(15, 5) over GF(2^4)")
