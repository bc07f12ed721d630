"""A file that one run holds for as long as it writes to it: an exclusive lock (flock), and
writes that land whole or not at all, fsynced, so a crash or a full disk never leaves half a
record behind."""

from __future__ import annotations

import contextlib
import os
from pathlib import Path

try:
    import fcntl
except ImportError:  # not on Windows: runs on one file are not kept apart there
    fcntl = None  # type: ignore[assignment]

__all__ = ["append_whole", "lock", "replace_whole", "same_file"]


def lock(fd: int) -> bool:
    """An exclusive lock on the open file, or False when another open file holds one.

    >>> import tempfile
    >>> with tempfile.NamedTemporaryFile() as f:
    ...     first, second = os.open(f.name, os.O_RDWR), os.open(f.name, os.O_RDWR)
    ...     print(lock(first), lock(second))  # as a second run would open it
    ...     os.close(first), os.close(second)
    True False
    (None, None)
    """
    if fcntl is None:
        return True
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        return False
    return True


def same_file(fd: int, path: Path) -> bool:
    """Whether the open file is still the one at `path` (not replaced, not removed).

    >>> import tempfile
    >>> with tempfile.TemporaryDirectory() as tmp:
    ...     path = Path(tmp, "points.csv")
    ...     fd = os.open(path, os.O_RDWR | os.O_CREAT)
    ...     before = same_file(fd, path)
    ...     path.unlink()
    ...     print(before, same_file(fd, path))
    ...     os.close(fd)
    True False
    """
    try:
        there = os.stat(path)
    except FileNotFoundError:
        return False
    here = os.fstat(fd)
    return (here.st_dev, here.st_ino) == (there.st_dev, there.st_ino)


def append_whole(fd: int, data: bytes) -> None:
    """Add `data` at the end of the file, all of it or (a full disk) none of it.

    >>> import tempfile
    >>> with tempfile.TemporaryFile() as f:
    ...     append_whole(f.fileno(), b"a,b\\n")
    ...     append_whole(f.fileno(), b"1,2\\n")
    ...     os.pread(f.fileno(), 100, 0)
    b'a,b\\n1,2\\n'
    """
    size = os.lseek(fd, 0, os.SEEK_END)
    try:
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view):]
        os.fsync(fd)
    except BaseException:
        with contextlib.suppress(OSError):
            os.ftruncate(fd, size)
        raise


def replace_whole(path: Path, data: bytes, held: int) -> int:
    """Replace the file by one holding `data`, written beside it and renamed over it; the
    lock moves to the new file before the rename, so no other run slips in between. Returns
    the new file's descriptor, which holds the lock.

    >>> import tempfile
    >>> with tempfile.TemporaryDirectory() as tmp:
    ...     path = Path(tmp, "points.json")
    ...     _ = path.write_bytes(b"{}")
    ...     held = os.open(path, os.O_RDWR)
    ...     fd = replace_whole(path, b"[]", held)
    ...     print(path.read_bytes(), same_file(fd, path))
    ...     os.close(fd)
    b'[]' True
    """
    part = path.with_name(path.name + ".part")
    fd = os.open(part, os.O_RDWR | os.O_CREAT | os.O_TRUNC, 0o666)
    try:
        lock(fd)
        append_whole(fd, data)
        os.replace(part, path)
    except BaseException:
        os.close(fd)
        with contextlib.suppress(OSError):
            part.unlink()
        raise
    with contextlib.suppress(OSError):  # the rename itself made durable
        folder = os.open(path.parent, os.O_RDONLY)
        try:
            os.fsync(folder)
        finally:
            os.close(folder)
    os.close(held)
    return fd
