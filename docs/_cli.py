"""The command line's parser for sphinx-argparse, its help read as reST: |y| is an absolute
value there, not a substitution."""

import argparse

from rsl.cli import parser as _parser


def _escape(p: argparse.ArgumentParser) -> None:
    for action in p._actions:
        if action.help:
            action.help = action.help.replace("|", "\\|")
        if isinstance(action, argparse._SubParsersAction):
            for sub in action.choices.values():
                _escape(sub)


def parser() -> argparse.ArgumentParser:
    p = _parser()
    _escape(p)
    return p
