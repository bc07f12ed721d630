"""The command line, `python -m rsl`: decode, simulate, their errors and the trace log."""

import io
import json
import re
import subprocess
import sys

import pytest

from rsl.cli import main
from rsl.simulation import simulate, trace_dir

pytestmark = pytest.mark.usefixtures("in_tmp_dir")

# The codeword of [231, 238, 231, 97, 94] (15, 5) with 5 errors, and of [68, 32, 130, 60, 253]
# with 6, one more than the classical radius.
FIVE = [159, 80, 134, 31, 20, 59, 236, 61, 238, 240, 148, 238, 43, 97, 94]
SIX = [141, 166, 109, 130, 165, 247, 38, 79, 146, 133, 161, 32, 155, 52, 253]


def run(capsys, *argv):
    status = main(list(argv))
    out, err = capsys.readouterr()
    return status, out, err


def test_decode_reads_every_format_and_keeps_the_trace_out_of_the_cwd(in_tmp_dir, capsys):
    (in_tmp_dir / "words.txt").write_text(
        f"# one word per line\n{' '.join(map(str, FIVE))}\n\n{json.dumps(SIX)}\n"
        + ",".join(map(str, SIX)) + "\n"
    )
    status, out, err = run(capsys, "decode", "words.txt", "-n", "15", "-k", "5")
    assert status == 0
    assert out.splitlines() == [
        "[[231, 238, 231, 97, 94]]", "[[68, 32, 130, 60, 253]]", "[[68, 32, 130, 60, 253]]"
    ]
    assert "temporary directory, now removed" in err
    assert not (in_tmp_dir / "debug.txt").exists()


def test_decode_from_stdin_with_a_trace_dir_and_a_classical_radius(in_tmp_dir, capsys, monkeypatch):
    monkeypatch.setattr(sys, "stdin", io.StringIO(f"{SIX}\n"))
    status, out, err = run(capsys, "decode", "-n", "15", "-k", "5", "--t-target", "5",
                           "--trace-dir", "logs")
    # The classical attempt fails on six errors, so the list path runs even for t_target = 5.
    assert (status, out) == (0, "[[68, 32, 130, 60, 253]]\n")
    log = in_tmp_dir / "logs" / "debug.txt"
    assert f"trace log: appended to {log}" in err
    assert log.read_text().startswith("wu_decode_cpp called with n=15, k=5, t_target=5\n")


@pytest.mark.parametrize(
    "argv, stdin, message",
    [
        (["decode", "-n", "15", "-k", "5"], "1 2 3\n", "line 1: 3 symbols, the code has n=15"),
        (["decode", "-n", "3", "-k", "1"], "\n1 2 0x3\n", "line 2: '0x3' is not an integer"),
        (["decode", "-n", "3", "-k", "1"], "1 2 256\n", r"line 1: symbols are field elements"),
        (["decode", "-n", "3", "-k", "1"], "[1, 2\n", "line 1: not a JSON list"),
        (["decode", "-n", "3", "-k", "1"], '[1, 2, "3"]\n', "line 1: the JSON list must hold"),
        (["decode", "-n", "3", "-k", "1", "missing.txt"], "", "cannot read missing.txt"),
        (["decode", "-n", "3", "-k", "1", "--t-target", str(2**31)], "1 2 3\n",
         r"--t-target must fit in 32 bits"),
        (["decode", "-n", "300", "-k", "1"], "", "need 1 <= k <= n <= 255, got n=300, k=1"),
        (["simulate", "-n", "15", "-k", "16"], "", "need 1 <= k <= n <= 255, got n=15, k=16"),
        (["simulate", "--errors", "30-32"], "", r"error counts must lie in 0\.\.n = 0\.\.31"),
        (["simulate", "--words", "0"], "", "need at least one word per error count, got 0"),
        (["simulate", "--plot", "no/such/dir/x.png"], "", "--plot: there is no directory .*/no/such/dir"),
    ],
)
def test_bad_input_is_one_line_of_error_and_status_2(capsys, monkeypatch, argv, stdin, message):
    monkeypatch.setattr(sys, "stdin", io.StringIO(stdin))
    status, out, err = run(capsys, *argv)
    assert status == 2
    assert out == ""
    assert err.startswith(f"rsl {argv[0]}: error: ")
    assert len(err.splitlines()) == 1
    assert re.search(message, err)


@pytest.mark.parametrize(
    "argv, message",
    [
        (["simulate", "--errors", "5-3"], "argument --errors: empty range '5-3'"),
        (["simulate", "--errors", "a"], "argument --errors: expected A-B or a number, got 'a'"),
        (["decode", "-k", "5"], "the following arguments are required: -n"),
        (["simulate", "-n", "x"], "argument -n: invalid int value: 'x'"),
        (["frobnicate"], "invalid choice: 'frobnicate'"),
    ],
)
def test_malformed_arguments_get_argparse_usage_errors(capsys, argv, message):
    with pytest.raises(SystemExit) as e:
        main(argv)
    assert e.value.code == 2
    assert message in capsys.readouterr().err


@pytest.mark.parametrize("command", ["decode", "simulate"])
def test_python_m_rsl_has_help_for_each_command(command):
    res = subprocess.run([sys.executable, "-m", "rsl", command, "--help"],
                         capture_output=True, text=True, check=True)
    assert res.stdout.startswith(f"usage: rsl {command}")
    assert "--trace-dir DIR" in res.stdout


def test_a_bad_argument_from_the_shell_prints_no_traceback():
    res = subprocess.run([sys.executable, "-m", "rsl", "simulate", "-n", "256"],
                         capture_output=True, text=True)
    assert res.returncode == 2
    assert res.stderr == "rsl simulate: error: need 1 <= k <= n <= 255, got n=256, k=11\n"


def test_simulate_prints_the_table_and_draws_the_plot(in_tmp_dir, capsys):
    status, out, err = run(capsys, "simulate", "-n", "15", "-k", "5", "--errors", "4-7",
                           "--words", "10", "--seed", "3", "--plot", "curve.png")
    assert status == 0
    lines = out.splitlines()
    assert lines[0] == "RS(15, 5): classical radius 5, list radius 6; 10 words per error count, seed 3"
    assert lines[1] == "errors  message in list  mean list size  ms per word"
    assert [line.split()[:3] for line in lines[2:6]] == [
        ["4", "1.000", "1.000"], ["5", "1.000", "1.000"], ["6", "1.000", "1.000"],
        ["7", "0.000", "0.000"],
    ]
    assert lines[6] == f"plot: {in_tmp_dir / 'curve.png'}"
    assert (in_tmp_dir / "curve.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert not (in_tmp_dir / "debug.txt").exists()


def test_plotting_without_matplotlib_fails_before_decoding(capsys, monkeypatch):
    monkeypatch.setitem(sys.modules, "matplotlib", None)  # import matplotlib now fails
    status, out, err = run(capsys, "simulate", "--plot", "x.png")
    assert (status, out) == (2, "")
    assert err == "rsl simulate: error: plotting needs matplotlib: pip install 'rsl_engine[plot]'\n"


def test_a_run_depends_on_the_seed_and_each_row_on_its_own_error_count_alone(in_tmp_dir):
    runs = iter(range(100))

    def trace(errors, seed):
        with trace_dir(in_tmp_dir / f"run{next(runs)}") as d:  # a fresh debug.txt each time
            simulate(15, 5, errors, 4, seed)
            return (d / "debug.txt").read_text()

    # The list path writes its series to the trace: equal traces, equal words.
    six = trace([6], 1)
    assert trace([6], 1) == six != trace([6], 2)
    assert trace([5, 6], 1).endswith(six)  # 5 errors: classical, one record per word
