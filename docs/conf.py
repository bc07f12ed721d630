"""Sphinx configuration of the documentation site: `scripts/dev.sh docs` builds it into
build/docs/. Guides are Markdown (MyST); the API reference comes from the docstrings of the
installed rsl and rsl_engine."""

import sys
from importlib import metadata
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))  # _cli, the parser as the CLI page shows it

project = "rsl_engine"
author = "rsl_engine's authors"
try:
    release = metadata.version("rsl_engine")
except metadata.PackageNotFoundError:  # built from a tree whose module is not installed
    release = "(not installed)"

extensions = [
    "myst_parser",
    "sphinx.ext.autodoc",
    "sphinx.ext.napoleon",
    "sphinx.ext.mathjax",
    "sphinxarg.ext",
]
source_suffix = {".md": "markdown"}
root_doc = "index"
exclude_patterns = ["_build"]

# Links to a heading of another page (performance.md#speed-against-the-peers).
myst_heading_anchors = 3
myst_enable_extensions = ["dollarmath"]

# The docstrings are prose with doctest examples; napoleon reads a numpy-style section where
# one is written, and the rest stays prose.
napoleon_google_docstring = False
napoleon_numpy_docstring = True
autodoc_member_order = "bysource"
autodoc_typehints = "signature"
autodoc_default_options = {"members": True}
# The signatures' numpy and typing names have no page here: nitpicky mode checks our own.
nitpick_ignore_regex = [
    (r"py:.*", r"(numpy|np|numpy\.typing|npt|typing|collections\.abc|optype)(\..*)?"),
    (r"py:.*", r"(NDArray|ArrayLike|Any|Literal|TypeVar|Callable|Sequence|Iterator)"),
    (r"py:.*", r"(Bytes|Word|Rows|One|Many|OneSoft|ManySoft|Floats|_Code|_F|_S)"),
    (r"py:.*", r"rsl\.(results|soft|code|conventions)\.(Bytes|Word|Rows|One|Many|OneSoft|"
     r"ManySoft|Floats|_Code)"),
    (r"py:.*", r"rsl\.sim\..*"),  # the simulator's own types: the guides describe them
    (r"py:.*", r"(random\.Random|os\.PathLike|pathlib\.Path)"),
]

html_theme = "pydata_sphinx_theme"
html_title = "rsl_engine"
html_theme_options = {
    "navigation_with_keys": False,
    "show_toc_level": 2,
    "secondary_sidebar_items": ["page-toc"],
}
html_static_path: list[str] = []
# No fonts, scripts or version lists from elsewhere: the site works offline.
html_theme_options["icon_links"] = []


# Docstrings are plain prose with doctest examples. Two readings of reST and napoleon do not fit
# prose, and are undone here: a property's "value: meaning" first line is not its type and
# description, and |y| is an absolute value, not a substitution.
_kept: dict[str, list[str]] = {}


def _keep_property(app, what, name, obj, options, lines):
    if what in ("property", "attribute"):
        _kept[name] = list(lines)


def _restore_property(app, what, name, obj, options, lines):
    if name in _kept:
        lines[:] = _kept.pop(name)


def _escape_bars(app, what, name, obj, options, lines):
    example = False
    for i, line in enumerate(lines):
        example = line.lstrip().startswith(">>>") or (example and line.strip() != "")
        if not example:
            lines[i] = line.replace("|", "\\|")


def setup(app):
    # napoleon rewrites docstrings at priority 500.
    app.connect("autodoc-process-docstring", _escape_bars, priority=400)
    app.connect("autodoc-process-docstring", _keep_property, priority=499)
    app.connect("autodoc-process-docstring", _restore_property, priority=501)
