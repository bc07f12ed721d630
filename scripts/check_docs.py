"""The documentation site's checks (scripts/dev.sh docs-test): no broken internal link, every
public name in the API reference, and the index page rendered by a real headless browser.

    python scripts/check_docs.py build/docs build/docs-index.png

Links leaving the site (http:, https:, mailto:) are not followed: the check runs offline.
"""

from __future__ import annotations

import subprocess
import sys
from html.parser import HTMLParser
from pathlib import Path
from urllib.parse import unquote, urlsplit

import rsl
import rsl_engine
from PIL import Image

WIDTH, HEIGHT = 1280, 900


class _Page(HTMLParser):
    def __init__(self) -> None:
        super().__init__()
        self.ids: set[str] = set()
        self.links: list[str] = []

    def handle_starttag(self, tag: str, attrs: list[tuple[str, str | None]]) -> None:
        found = dict(attrs)
        for key in ("id", "name") if tag != "meta" else ():
            if found.get(key):
                self.ids.add(found[key] or "")
        for key in ("href", "src"):
            if found.get(key) and tag in ("a", "img", "link", "script"):
                self.links.append(found[key] or "")


def _pages(site: Path) -> dict[Path, _Page]:
    pages = {}
    for path in sorted(site.rglob("*.html")):
        if "_static" in path.relative_to(site).parts:
            continue  # the theme's template fragments, not pages
        page = _Page()
        page.feed(path.read_text(encoding="utf-8"))
        pages[path.resolve()] = page
    return pages


def broken_links(site: Path) -> list[str]:
    """Every internal link whose file or anchor is missing, as "page: link"."""
    pages = _pages(site)
    broken = []
    for path, page in pages.items():
        for link in page.links:
            parts = urlsplit(link)
            if parts.scheme or parts.netloc:
                continue  # another site, or mailto:, data:, javascript:
            target = (path.parent / unquote(parts.path)).resolve() if parts.path else path
            if target.is_dir():
                target = target / "index.html"
            if not target.exists():
                broken.append(f"{path.relative_to(site.resolve())}: {link}")
            elif parts.fragment and target in pages and unquote(parts.fragment) not in \
                    pages[target].ids:
                broken.append(f"{path.relative_to(site.resolve())}: {link} (no such anchor)")
    return broken


def undocumented(site: Path) -> list[str]:
    """The public names the API page has no entry for."""
    ids = _pages(site)[(site / "api.html").resolve()].ids
    engine = [n for n in vars(rsl_engine) if not n.startswith("_")]
    names = [f"rsl.{n}" for n in rsl.__all__] + [f"rsl_engine.{n}" for n in engine]
    assert len(engine) == 14, engine
    return [n for n in names if n not in ids]


def screenshot(site: Path, png: Path) -> None:
    """The index page as Debian's chromium renders it, checked: the window's size, and a page
    with text and colour on it, not a blank or one-colour error page."""
    png.unlink(missing_ok=True)
    subprocess.run(["chromium", "--headless=new", "--no-sandbox", "--disable-gpu",
                    "--hide-scrollbars", f"--window-size={WIDTH},{HEIGHT}",
                    f"--screenshot={png}", (site / "index.html").resolve().as_uri()],
                   check=True, capture_output=True, timeout=120)
    image = Image.open(png).convert("RGB")
    assert image.size == (WIDTH, HEIGHT), image.size
    colours = image.getcolors(WIDTH * HEIGHT) or []
    background = max(colours)[0]
    assert len(colours) > 64, f"{len(colours)} colours: a blank page?"
    assert background < 0.97 * WIDTH * HEIGHT, "the page is almost one colour"


def main() -> int:
    site, png = Path(sys.argv[1]), Path(sys.argv[2])
    problems = [f"broken link: {b}" for b in broken_links(site)]
    problems += [f"not in the API reference: {n}" for n in undocumented(site)]
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        return 1
    screenshot(site, png)
    count = len(_pages(site))
    print(f"docs: {count} pages, no broken internal link, every public name documented; "
          f"the index page rendered by chromium: {png}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
