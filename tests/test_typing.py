"""What a type checker makes of rsl.ReedSolomon: the README's examples check as they stand, and
one word and a batch each get their own result types, so that neither needs a cast."""

import doctest
import re
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parent.parent


def mypy(folder, *files):
    res = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental",
                          "--cache-dir", str(folder / ".mypy_cache"), *files],
                         cwd=folder, capture_output=True, text=True)
    assert res.returncode in (0, 1), res.stdout + res.stderr  # 2: mypy itself failed
    return res.stdout


def test_the_readme_and_examples_type_check(tmp_path):
    blocks = re.findall(r"^```python\n(.*?)^```", (ROOT / "README.md").read_text(), re.M | re.S)
    assert blocks
    files = []
    for i, block in enumerate(blocks):  # each block runs in a namespace of its own
        source = "".join(ex.source for ex in doctest.DocTestParser().get_examples(block))
        files.append(f"readme_{i}.py")
        (tmp_path / files[-1]).write_text(source)
    for example in sorted((ROOT / "examples").glob("*.py")):
        if "ReedSolomon" in example.read_text():
            files.append(example.name)
            (tmp_path / example.name).write_text(example.read_text())
    out = mypy(tmp_path, *files)
    assert "error" not in out, out


# expression, the type mypy must reveal for it (a part of its text)
REVEALED = [
    ("code.encode([1] * 11)", "ndarray[tuple[int], numpy.dtype[numpy.unsignedinteger"),
    ("code.encode(batch)", "ndarray[tuple[int, int], numpy.dtype[numpy.unsignedinteger"),
    ("code.decode(word)", "ndarray[tuple[int, int], numpy.dtype[numpy.unsignedinteger"),
    ("code.decode(b'x' * 31)", "ndarray[tuple[int, int], numpy.dtype[numpy.unsignedinteger"),
    ("code.decode(batch)", "list[numpy.ndarray[tuple[int, int]"),
    ("code.decode([[0] * 31] * 2)", "list[numpy.ndarray[tuple[int, int]"),
    ("code.decode(word, with_codewords=True)", "fallback=rsl.results.Candidates]"),
    ("code.decode(batch, 12, with_codewords=True)", "fallback=rsl.results.Candidates]]"),
    ("code.decode_classical(word)[1]", "bool"),
    ("code.decode_classical([0] * 31)[0]", "ndarray[tuple[int], numpy.dtype[numpy.unsigned"),
    ("code.decode_classical(batch)[1]", "ndarray[tuple[Any, ...], numpy.dtype[numpy.bool"),
    ("code.decode_classical(word, with_errors=True).error_count", "int"),
    ("code.decode_classical(batch, with_errors=True).error_count", "numpy.dtype[numpy.signed"),
    ("code.decode_classical(batch, with_errors=True).errata_positions",
     "tuple[numpy.ndarray["),
]

SETUP = """\
import numpy as np
from numpy.typing import NDArray
from rsl import ReedSolomon

code = ReedSolomon(31, 11)
batch: NDArray[np.uint8] = np.zeros((4, 31), dtype=np.uint8)  # the shape is not in the type
word = code.encode([0] * 11)
"""


def test_one_word_and_a_batch_have_their_own_result_types(tmp_path):
    lines = [f"reveal_type({expr})" for expr, _ in REVEALED]
    (tmp_path / "use.py").write_text(SETUP + "\n".join(lines) + "\n")
    out = mypy(tmp_path, "use.py")
    first = SETUP.count("\n") + 1
    revealed = dict(re.findall(r"^use\.py:(\d+): note: Revealed type is \"(.*)\"$", out, re.M))
    assert "error" not in out, out
    for line, (expr, want) in enumerate(REVEALED, first):
        got = revealed[str(line)]
        assert got == want if want in ("bool", "int") else want in got, (expr, got)
