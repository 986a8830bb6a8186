"""The Python snippets of the documents run as they are written: each block of
docs/calibration.md that is a script (it begins with an import) runs in a
folder holding a copy of the examples, and leaves the files it says it writes."""

import os
import re
import shutil
import warnings

import pytest

import slurox

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")


def scripts(document):
    with open(os.path.join(ROOT, "docs", document), encoding="utf-8") as f:
        text = f.read()
    blocks = re.findall(r"```python\n(.*?)```", text, flags=re.S)
    return [b for b in blocks if b.startswith(("import ", "from "))]


def run_snippet(script, tmp_path, monkeypatch):
    shutil.copytree(os.path.join(ROOT, "examples"), tmp_path / "examples")
    monkeypatch.chdir(tmp_path)
    namespace = {}
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # a snippet that warns is not as written either
        exec(compile(script, "docs/calibration.md", "exec"), namespace)
    return namespace


def test_the_calibration_snippet_runs_as_written(tmp_path, monkeypatch):
    script, _ = scripts("calibration.md")
    namespace = run_snippet(script, tmp_path, monkeypatch)
    fit = namespace["fit"]
    band = namespace["band"]
    assert list(band.columns) == ["time", "fitted", "median", "lower", "upper"]
    assert (band["lower"] <= band["fitted"]).all() and (band["fitted"] <= band["upper"]).all()
    assert (tmp_path / "fit.png").stat().st_size > 0
    # The fit of the column test recovers heights within the readings' scatter.
    survey = namespace["survey"]
    assert abs(fit.residuals["residual"]).max() < 5 * survey["sigma"].max()
    assert slurox.calibrate is namespace["slurox"].calibrate
    with pytest.raises(AttributeError):
        slurox.no_such_name  # noqa: B018 - the namespace's own errors stay AttributeErrors


def test_the_snippet_of_the_piezometers_runs_as_written(tmp_path, monkeypatch):
    _, script = scripts("calibration.md")
    namespace = run_snippet(script, tmp_path, monkeypatch)
    fit = namespace["fit"]
    assert fit.noise == {"height": {"sigma": 5e-4, "estimated": False},
                         "excess_pore_pressure": {"sigma": 0.02, "estimated": False}}
    # Every reading, heights and pressures, fitted within its own scatter.
    scale = fit.residuals["quantity"].map({kind: entry["sigma"]
                                           for kind, entry in fit.noise.items()})
    assert (abs(fit.residuals["residual"]) / scale).max() < 5
    assert (fit.residuals["quantity"] == "excess_pore_pressure").sum() == 12
