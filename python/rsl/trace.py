"""Where rsl_engine.wu_decode's trace goes: it appends to ./debug.txt on every call, so a
decode that should leave no file behind (or leave it in a chosen folder) runs in `trace_dir`.
"""

from __future__ import annotations

import contextlib
import os
import tempfile
from collections.abc import Iterator
from pathlib import Path

__all__ = ["trace_dir"]


@contextlib.contextmanager
def trace_dir(path: str | os.PathLike[str] | None = None) -> Iterator[Path]:
    """Run the body in `path` (created if missing), or in a temporary directory removed
    afterwards, so that wu_decode's ./debug.txt lands there; yields the directory.

    >>> from rsl_engine import wu_decode
    >>> with trace_dir() as d:
    ...     wu_decode(4, 2, [0, 0, 0, 0])
    ...     (d / "debug.txt").read_text()
    [[0, 0]]
    'wu_decode_cpp called with n=4, k=2, t_target=-1\\n'
    """
    here = os.getcwd()
    with contextlib.ExitStack() as stack:
        if path is None:
            where = Path(stack.enter_context(tempfile.TemporaryDirectory(prefix="rsl-trace-")))
        else:
            where = Path(path).resolve()
            where.mkdir(parents=True, exist_ok=True)
        os.chdir(where)
        try:
            yield where
        finally:
            os.chdir(here)
