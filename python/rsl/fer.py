"""Where the error-rate simulator used to live; it is now the package rsl.sim (run settings
and streams in rsl.sim.run, chunk sources in rsl.sim.sources, one point in rsl.sim.point,
statistics in rsl.sim.stats), and its channels are in rsl.channels.

>>> list(chunk_sizes(Run(31, 11, "qsc", max_frames=1000, chunk=512)))
[256, 512, 232]
"""

from .channels import CHANNELS, corrupt, frames, random_messages, symbol_error_probability
from .sim.point import Point, run_point
from .sim.run import Counts, Run, chunk_rng, chunk_sizes
from .sim.sources import chunk_counts, dask_chunks, decode_and_count, local_chunks
from .sim.stats import fer_interval, tails

__all__ = [
    "CHANNELS",
    "Counts",
    "Point",
    "Run",
    "chunk_counts",
    "chunk_rng",
    "chunk_sizes",
    "corrupt",
    "dask_chunks",
    "decode_and_count",
    "fer_interval",
    "frames",
    "local_chunks",
    "random_messages",
    "run_point",
    "symbol_error_probability",
    "tails",
]
