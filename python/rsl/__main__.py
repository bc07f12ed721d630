"""`python -m rsl`: the command line of rsl.cli."""

from .cli import main

raise SystemExit(main())
