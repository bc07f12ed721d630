"""The documentation's examples run as they stand: every Python example of the README and of
each page of docs/, as `python -m doctest FILE.md` runs it (the site's build and links are
checked by scripts/check_docs.py in scripts/dev.sh test)."""

import doctest
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parent.parent
PAGES = [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]


@pytest.mark.usefixtures("in_tmp_dir")
@pytest.mark.parametrize("page", PAGES, ids=lambda p: p.name)
def test_every_example_of_the_page_runs(page):
    result = doctest.testfile(str(page), module_relative=False, optionflags=doctest.ELLIPSIS,
                              verbose=False, report=True)
    assert result.failed == 0


def test_the_guides_have_examples():
    with_examples = {p.name for p in PAGES if ">>> " in p.read_text()}
    assert {"README.md", "index.md", "batches.md", "conventions.md", "list-decoding.md",
            "soft.md"} <= with_examples
