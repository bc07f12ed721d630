"""The simulator: how often the list decoder finds the sent message, beside the classical
decoder and the soft-decision decoders chosen for a run.

- `table`: the success table (`simulate`, `Row`), the exact channel's points row by row;
- `run`: a run's settings (`Run`), its chunks and their random streams, `Counts`;
- `decoders`: the decoders a run sets side by side, by name (`parse_decoders`);
- `sources`: where chunks run — threads here, or a Dask cluster;
- `point`: one channel point run to its stopping rule (`run_point`, `Point`);
- `stats`: confidence intervals and the binomial tails beyond each radius;
- `table_text`: the table lines; `points_file`: the --out file; `plots`: both curves as PNG.

The channels the frames go through are in rsl.channels, and rsl.soft.channels for frames
that carry reliabilities.

>>> point = run_point(Run(15, 5, "qsc", max_errors=5), 0.5)
>>> point.list_errors >= 5
True
"""

from .decoders import parse_decoders
from .point import Point, run_point
from .points_file import PointsFile
from .run import Chunk, Counts, Run, chunk_rng, chunk_sizes
from .sources import chunk_counts, chunk_result, dask_chunks, local_chunks
from .stats import fer_interval, tails
from .table import Row, simulate

__all__ = [
    "Chunk",
    "Counts",
    "Point",
    "PointsFile",
    "Row",
    "Run",
    "chunk_counts",
    "chunk_result",
    "chunk_rng",
    "chunk_sizes",
    "dask_chunks",
    "fer_interval",
    "local_chunks",
    "parse_decoders",
    "run_point",
    "simulate",
    "tails",
]
