"""Which instruction set the native kernels run.

The modules choose once, when they load: the best this CPU has, or the one the environment
variable RSL_ISA names (reference, scalar, avx2, avx512bw, gfni), so that one machine can
measure every path it has. Every choice gives the same lists, soft decisions and traces; one
the CPU lacks, or a name that is none of these, makes the import fail with an ImportError that
says which it runs.
"""

from __future__ import annotations

from . import _native

__all__ = ["isa"]


def isa() -> str:
    """The instruction set of the kernels that run: reference, scalar, avx2, avx512bw or gfni.

    >>> isa() in ("reference", "scalar", "avx2", "avx512bw", "gfni")
    True
    """
    return _native.isa()
