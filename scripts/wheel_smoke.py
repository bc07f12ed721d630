"""The smoke test of an installed wheel (scripts/dev.sh test, and cibuildwheel's test-command):
both modules import from site-packages, decode a word, and the rsl script runs."""

import os
import subprocess
import sys
import sysconfig
import tempfile

import rsl
import rsl_engine
from rsl import ReedSolomon, trace_dir

code = ReedSolomon(15, 5)
word = code.encode([1, 2, 3, 4, 5])
word[[0, 3, 6, 9, 12, 14]] ^= 7  # six errors, one past the classical radius
assert code.decode(word).tolist() == [[1, 2, 3, 4, 5]], code.decode(word)
with tempfile.TemporaryDirectory() as tmp, trace_dir(tmp):
    assert rsl_engine.wu_decode(15, 5, word.tolist()) == [[1, 2, 3, 4, 5]]
site = sysconfig.get_paths()["platlib"]
for module in (rsl, rsl_engine):
    assert os.path.realpath(module.__file__).startswith(os.path.realpath(site)), module.__file__
script = os.path.join(sysconfig.get_paths()["scripts"], "rsl")
out = subprocess.run([script, "decode", "-n", "15", "-k", "5", "--with-errors"],
                     input=" ".join(map(str, word)), capture_output=True, text=True, check=True)
assert out.stdout.startswith('[{"message": [1, 2, 3, 4, 5]'), out.stdout
print(f"wheel smoke test: decoded with {rsl_engine.__file__} on Python {sys.version.split()[0]}")
