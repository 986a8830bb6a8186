"""The report page of every bundled example, in a real browser: headless
Chromium loads it with no console message (the page runs no script and loads
nothing, so any message is a fault), and its screenshot shows a page, not a
blank. Skipped, saying so, where Chromium is not installed."""

import os
import re
import shutil
import subprocess

import matplotlib.image
import pytest

import slurox
from conftest import EXAMPLES, program

CHROMIUM = shutil.which("chromium")
EXAMPLE_NAMES = sorted(p.stem for p in EXAMPLES.glob("*.toml"))
SECTIONS = ("Summary", "Case", "Water balance", "Settlement", "Profiles",
            "Pore pressure at the base", "Accuracy", "Case file")

needs_chromium = pytest.mark.skipif(
    CHROMIUM is None, reason="Chromium is not installed (Debian: apt-get install chromium)")


def browse(page, tmp_path):
    """The console messages of the page in the browser, and its screenshot."""
    shot = tmp_path / "page.png"
    # The browser is no part of what the tests build: it runs without the
    # sanitizers' runtimes that a sanitized build preloads into the tests.
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS")}
    done = subprocess.run(
        [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
         "--disable-background-networking", f"--user-data-dir={tmp_path / 'profile'}",
         "--enable-logging=stderr", "--v=0", "--window-size=1200,3000",
         f"--screenshot={shot}", page.resolve().as_uri()],
        capture_output=True, text=True, timeout=120, check=False, env=environment)
    assert done.returncode == 0, done.stderr[-2000:]
    console = [line for line in done.stderr.splitlines() if ":CONSOLE" in line]
    return console, matplotlib.image.imread(shot)


def looks_like_a_page(pixels):
    """Not blank: a good share of the screen is drawn on, in more than one shade."""
    grey = pixels[..., :3].mean(axis=2)
    return (grey < 0.9).mean() > 0.02 and grey.std() > 0.05


def self_contained(html):
    """No address that would reach outside the page: the SVG namespace names
    no resource, and links only go to the page's own sections."""
    addresses = re.findall(r"(?:src|href)\s*=\s*\"([^\"]*)\"", html)
    outside = [a for a in addresses if not a.startswith("#")]
    urls = [u for u in re.findall(r"https?://[^\s\"'<>]+", html)
            if u != "http://www.w3.org/2000/svg"]
    return not outside and not urls and "<script" not in html and "@import" not in html


@needs_chromium
def test_the_browser_check_sees_a_faulty_page(tmp_path):
    bad = tmp_path / "bad.html"
    bad.write_text("<!DOCTYPE html><html><body><script>console.error('x'); nothing();"
                   "</script></body></html>")
    console, pixels = browse(bad, tmp_path)
    assert len(console) == 2
    assert not looks_like_a_page(pixels)


@needs_chromium
@pytest.mark.skipif(not program(), reason="the program slurox is not built")
@pytest.mark.parametrize("name", EXAMPLE_NAMES)
def test_the_report_of_each_example_loads_in_a_browser(name, tmp_path):
    folder = tmp_path / "run"
    done = subprocess.run([program(), "run", str(EXAMPLES / f"{name}.toml"), "-o", str(folder),
                           "--quiet", "--report"], capture_output=True, text=True, check=False)
    assert done.returncode in (0, 4), done.stderr
    page = folder / "report.html"
    html = page.read_text(encoding="utf-8")
    assert self_contained(html)
    for section in SECTIONS:
        assert f">{section}</h2>" in html, section
    # The case file as written, its comments included, and its units.
    assert (EXAMPLES / f"{name}.toml").read_text().splitlines()[0].replace("'", "&#39;") in html
    assert "m, kPa, day" in html
    if "[pond]" in (EXAMPLES / f"{name}.toml").read_text():
        # A pond's periods, its masses in the unit the example declares.
        assert ">Pond periods</h2>" in html
        assert "<th>dry mass stored (t)</th>" in html
        assert "<th>average dry density (t/m3)</th>" in html
    console, pixels = browse(page, tmp_path)
    assert console == []
    assert looks_like_a_page(pixels)

    # The page of the folder, made again from its files, holds the same figures.
    again = tmp_path / "again.html"
    done = subprocess.run([program(), "report", str(folder), "-o", str(again)],
                          capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    figures = re.compile(r"<svg.*?</svg>", re.S)
    assert figures.findall(again.read_text(encoding="utf-8")) == figures.findall(html)


@needs_chromium
def test_a_result_writes_its_report(tmp_path):
    result = slurox.run(slurox.read_case(EXAMPLES / "filled_pond.toml"))
    page = tmp_path / "pond.html"
    assert result.report(page, title="filled pond") == str(page)
    html = page.read_text(encoding="utf-8")
    assert "<title>slurox run: filled pond</title>" in html
    assert "placed height" in html and self_contained(html)
    console, pixels = browse(page, tmp_path)
    assert console == [] and looks_like_a_page(pixels)


@needs_chromium
@pytest.mark.skipif(not program(), reason="the program slurox is not built")
def test_the_report_of_a_sweep_loads_in_a_browser(tmp_path):
    """A small Monte Carlo sweep's folder: its cases, its bands as a fan
    chart and its tornado, each with its table."""
    (tmp_path / "small.toml").write_text(
        f'case = "{(EXAMPLES / "tailings_slurry.toml").as_posix()}"\n'
        "samples = 6\nseed = 7\n[vary]\n"
        '"material.C" = { distribution = "lognormal", mu = -11.513, sigma = 0.3 }\n'
        '"material.B1" = { distribution = "uniform", low = -0.22, high = -0.18 }\n')
    folder = tmp_path / "sweep"
    done = subprocess.run([program(), "sweep", str(tmp_path / "small.toml"), "-o", str(folder),
                           "--quiet", "--jobs", "2"], capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    done = subprocess.run([program(), "report", str(folder)], capture_output=True, text=True,
                          check=False)
    assert done.returncode == 0, done.stderr
    page = folder / "report.html"
    html = page.read_text(encoding="utf-8")
    assert self_contained(html)
    for section in ("Cases", "Bands", "Sensitivity"):
        assert f">{section}</h2>" in html, section
    assert "<title>slurox sweep: sweep</title>" in html
    assert ">Bands of height</text>" in html and ">Tornado of the final height</text>" in html
    assert html.count("<polygon") >= 2 + 1  # the height's band and a bar of each varied key
    console, pixels = browse(page, tmp_path)
    assert console == []
    assert looks_like_a_page(pixels)
