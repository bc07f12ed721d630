"""rsl decode with the code object's decoders: --radius, --erasures, --with-errors and soft
decoding (--llr, --method), and the standards' symbols (--code qr --version --level)."""

import json
import re

import numpy as np
import pytest

from rsl import ReedSolomon
from rsl.cli import main, parser

pytestmark = pytest.mark.usefixtures("in_tmp_dir")

CODE = ReedSolomon(15, 5)
SENT = [1, 2, 3, 4, 5]


def run(capsys, *argv):
    status = main(list(argv))
    out, err = capsys.readouterr()
    return status, [json.loads(line) for line in out.splitlines()], err


def write(name, lines):
    with open(name, "w") as f:
        f.write("".join(f"{line}\n" for line in lines))
    return name


def received(positions, value=7):
    word = CODE.encode(SENT)
    word[positions] ^= value
    return word


def test_radius_lists_every_codeword_within_it(capsys):
    # The word of the code's docstring: one codeword within 5 errors, two within 6.
    word = [70, 18, 212, 95, 91, 24, 101, 80, 157, 200, 55, 7, 151, 103, 22]
    path = write("words.txt", [json.dumps(word)])
    status, out, err = run(capsys, "decode", "-n", "15", "-k", "5", path, "--radius", "6")
    assert status == 0 and out == [[m.tolist() for m in CODE.decode(word, radius=6)]]
    assert len(out[0]) == 2 and err == ""  # no trace is written, none is announced


def test_a_radius_past_the_list_radius_says_its_cost_first(capsys):
    code = ReedSolomon(127, 64)
    path = write("words.txt", [" ".join(map(str, code.encode(np.arange(64) % 7)))])
    status, out, err = run(capsys, "decode", "-n", "127", "-k", "64", path, "--radius", "37")
    assert status == 0 and out == [[(np.arange(64) % 7).tolist()]]
    assert err.startswith("rsl decode: radius 37: ") and "a word on one core (m=" in err


def test_erasures_and_with_errors_name_the_positions_and_the_errors(capsys):
    word = CODE.encode(SENT)
    word[[2, 7, 9, 11, 12, 13, 14]] = 0  # 7 symbols wrong, 4 of them erased
    words = write("words.txt", [json.dumps(word.tolist())] * 3)
    erased = write("erased.txt", ["11 12 13 14", "", "[11, 12, 13, 14, 0, 1, 3]"])
    status, out, _ = run(capsys, "decode", "-n", "15", "-k", "5", words, "--erasures", erased,
                         "--with-errors")
    one = {"message": SENT, "positions": [2, 7, 9, 11, 12, 13, 14], "errors": 3}
    assert (status, out) == (0, [[one], [], []])  # 7 errors alone, or 3 + 7 erased: too many


def test_with_errors_gives_each_candidate_of_the_list(capsys):
    path = write("words.txt", [json.dumps(received([0, 3, 6, 9, 12, 14]).tolist())])
    status, out, _ = run(capsys, "decode", "-n", "15", "-k", "5", path, "--with-errors")
    assert (status, out) == (0, [[{"message": SENT, "positions": [0, 3, 6, 9, 12, 14],
                                   "errors": 6}]])


def soft_words():
    code = ReedSolomon(15, 11)
    message = list(range(1, 12))
    word = code.encode(message)
    word[[1, 4, 9]] ^= 4  # one error past the classical radius, on weak bits
    bits = np.unpackbits(word[:, None], axis=1, bitorder="little")
    llr = np.where(bits == 1, -5.0, 5.0)
    llr[[1, 4, 9], 2] /= 10
    hopeless = np.where(np.random.default_rng(0).random((15, 8)) < 0.5, -5.0, 5.0)
    np.save("llr.npy", np.stack([llr, hopeless]))
    return message


@pytest.mark.parametrize("method", ["chase", "chase:6", "gmd", "erasures:200", "kv:2", "osd:1"])
def test_llr_files_decode_soft_with_each_method(capsys, method):
    message = soft_words()
    status, out, _ = run(capsys, "decode", "-n", "15", "-k", "11", "--llr", "llr.npy",
                         "--method", method)
    assert (status, out[0], len(out)) == (0, [message], 2)


def test_llr_with_errors_names_the_positions_changed(capsys):
    message = soft_words()
    status, out, _ = run(capsys, "decode", "-n", "15", "-k", "11", "--llr", "llr.npy",
                         "--with-errors")
    assert (status, out) == (0, [[{"message": message, "positions": [1, 4, 9], "errors": 3}],
                                 []])  # the random word: no codeword near enough


def test_a_qr_symbol_is_named_by_version_and_level(capsys):
    code = ReedSolomon.preset("qr", version=5, level="Q", block=2)
    message = list(range(16))
    word = code.encode(message)
    word[:9] ^= 1
    path = write("words.txt", [json.dumps(word.tolist())])
    status, out, err = run(capsys, "decode", "--code", "qr", "--version", "5", "--level", "q",
                           "--block", "2", path)
    assert (status, out) == (0, [[message]])
    assert err.splitlines()[0] == ("rsl decode: QR 5-Q, block 3 of 4: 2 × RS(33, 15), "
                                   "2 × RS(34, 16) (--block J for another block)")


def test_encode_names_the_symbol_it_encodes_for(capsys):
    path = write("messages.txt", [" ".join(map(str, range(15)))])
    status, out, err = run(capsys, "encode", "--code", "qr", "--version", "5", "--level", "Q",
                           path)
    code = ReedSolomon.preset("qr", version=5, level="Q")
    assert (status, out) == (0, [code.encode(list(range(15))).tolist()])
    assert err == f"rsl encode: {code.symbol} (--block J for another block)\n"


def test_the_usage_shows_the_code_size_optional():
    usage = parser()._subparsers._group_actions[0].choices["decode"].format_usage()
    assert "[-n N] [-k K] [--code NAME]" in usage


@pytest.mark.parametrize("argv, files, message", [
    (["-k", "5"], {}, "-n and -k are required unless --code names a preset"),
    (["-n", "15", "-k", "5", "--radius", "8"], {},
     r"radius must be in 0\.\.7 \(max_radius\) for n=15, k=5, got 8"),
    (["-n", "15", "-k", "5", "--radius", "6", "--erasures", "e.txt"], {"e.txt": ["1"]},
     "--radius and --erasures: give one decoder at a time"),
    (["-n", "15", "-k", "5", "--radius", "6", "--t-target", "6"], {},
     "--radius and --t-target: --t-target asks for wu_decode's lists"),
    (["-n", "15", "-k", "5", "w.txt", "--erasures", "e.txt"],
     {"w.txt": [" ".join(["0"] * 15)], "e.txt": ["3 15"]},
     "--erasures line 1: positions are 0..14 for n=15, got 15"),
    (["-n", "15", "-k", "5", "w.txt", "--erasures", "e.txt"],
     {"w.txt": [" ".join(["0"] * 15)], "e.txt": []},
     "--erasures has 0 lines, fewer than the words"),
    (["-n", "15", "-k", "11", "--llr", "x.npy"], {}, "--llr: cannot read x.npy"),
    (["-n", "15", "-k", "11", "--llr", "bad.npy"], {"bad.npy": None},
     r"--llr: an \(N, n, m\) float array with n=15 is needed, got float64 \(2, 14, 8\)"),
    (["-n", "15", "-k", "11", "w.txt", "--llr", "bad.npy"], {"bad.npy": None},
     "--llr reads the words from FILE.npy: give no words file"),
    (["-n", "15", "-k", "5", "--method", "gmd"], {},
     "--method is --llr's decoder: give --llr FILE.npy"),
    (["-n", "15", "-k", "5", "--version", "5"], {},
     "--version: a symbol of --code qr or datamatrix, not of -n/-k"),
    (["--code", "qr", "--version", "41"], {}, "QR version must be in 1..40, got 41"),
    (["--code", "dvb", "--level", "Q"], {}, "preset 'dvb' has one size: level apply to qr"),
    (["-n", "15", "-k", "5", "--interleave", "2", "--radius", "6"], {},
     "--radius decodes one codeword a line, not --interleave blocks"),
])
def test_bad_decoder_options_end_in_one_line(capsys, argv, files, message):
    for name, lines in files.items():
        if lines is None:
            np.save(name, np.zeros((2, 14, 8)))
        else:
            write(name, lines)
    status, out, err = run(capsys, "decode", *argv)
    assert (status, out) == (2, [])
    assert len(err.splitlines()) == 1
    assert err.startswith("rsl decode: error: ")
    assert re.search(message, err), err


@pytest.mark.parametrize("method, message", [
    ("viterbi", "unknown method 'viterbi'; the methods are chase, gmd"),
    ("gmd:2", "method 'gmd' takes no parameter"),
    ("chase:x", "invalid int value: 'x'"),
])
def test_a_bad_method_is_a_usage_error(capsys, method, message):
    with pytest.raises(SystemExit):
        main(["decode", "-n", "15", "-k", "11", "--llr", "l.npy", "--method", method])
    assert message in capsys.readouterr().err


def test_a_method_parameter_out_of_range_names_it(capsys):
    soft_words()
    status, _, err = run(capsys, "decode", "-n", "15", "-k", "11", "--llr", "llr.npy",
                         "--method", "chase:0")
    assert status == 2 and "eta" in err
