"""cmake --install puts the package in the prefix's folder of Python
packages, where it imports and runs without the build."""

import os
import pathlib
import subprocess
import sys

import pytest


def test_the_installed_package_runs_a_case(tmp_path):
    build = os.environ.get("SLUROX_BUILD_DIR")
    if not build:
        pytest.skip("no build folder given")
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", build, "--component", "python", "--prefix",
                    str(prefix)], check=True, capture_output=True)
    packages = [p.parent for p in prefix.rglob("slurox/__init__.py")]
    assert len(packages) == 1
    site = packages[0].parent
    assert site.relative_to(prefix).parts[0] == "lib"
    example = pathlib.Path(__file__).resolve().parents[2] / "examples" / "tailings_slurry.toml"
    environment = dict(os.environ, PYTHONPATH=str(site))
    out = subprocess.run(
        [sys.executable, "-c",
         "import slurox, sys; r = slurox.run(slurox.read_case(sys.argv[1])); "
         "print(slurox.__file__, r.summary['ending'])", str(example)],
        check=True, capture_output=True, text=True, env=environment, cwd=tmp_path).stdout
    path, ending = out.split()
    assert pathlib.Path(path).is_relative_to(site)
    assert ending == "steady_state"
