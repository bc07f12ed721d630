"""rsl: encode, corrupt and list decode Reed–Solomon words over GF(2^8) with rsl_engine.

rsl_engine is the native decoder (`wu_decode` and its kernels); this package adds what a
study of it needs: a systematic encoder in the decoder's layout (`encode`), an error channel
(`add_errors`, `noisy_word`), success tables (`simulate`), the command line
(`python -m rsl encode | decode | simulate`), and `ReedSolomon`, a code object that encodes and
decodes whole numpy batches natively on every core.

Where things live: `code` (ReedSolomon), `soft` (its soft-decision decoders), `params` (the one
check of a code's (n, k), its radii), `words` (one word as a list, `encode`), `channels` (what
corrupts words), `trace` (where wu_decode's debug.txt goes), `sim` (the simulator: success
tables, error-rate curves), `cli` (the command line).

`kernels.isa()` (also `rsl.isa()`) names the instruction set the native kernels run: the
CPU's best, or the one the environment variable RSL_ISA forces when rsl and rsl_engine load.

>>> import random
>>> from rsl import encode, add_errors, trace_dir
>>> from rsl_engine import wu_decode
>>> received = add_errors(encode(15, 5, [1, 2, 3, 4, 5]), 6, random.Random(0))
>>> with trace_dir():  # wu_decode appends to ./debug.txt
...     wu_decode(15, 5, received)
[[1, 2, 3, 4, 5]]
"""

from .channels import add_errors, noisy_word
from .code import (Candidates, Correction, Corrections, RadiusCost, RadiusCostWarning,
                   ReedSolomon)
from .kernels import isa
from .params import classical_radius, list_radius
from .sim.table import Row, simulate
from .soft import SoftDecoding, SoftDecodings
from .trace import trace_dir
from .words import encode

__all__ = [
    "Candidates",
    "Correction",
    "Corrections",
    "RadiusCost",
    "RadiusCostWarning",
    "ReedSolomon",
    "Row",
    "SoftDecoding",
    "SoftDecodings",
    "add_errors",
    "classical_radius",
    "encode",
    "isa",
    "list_radius",
    "noisy_word",
    "simulate",
    "trace_dir",
]
