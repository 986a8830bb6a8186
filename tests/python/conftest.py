"""What the tests of the Python package share: the package of the build
(CTest puts it on PYTHONPATH; without it, the modules of the source tree,
whose tests need no solver), the Agg backend, the bundled examples."""

import importlib.util
import os
import pathlib
import sys

import matplotlib
import pytest

matplotlib.use("Agg")

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"

if importlib.util.find_spec("slurox") is None:
    sys.path.insert(0, str(ROOT / "python"))


@pytest.fixture
def examples():
    return EXAMPLES


@pytest.fixture
def slurry():
    import slurox
    return slurox.read_case(EXAMPLES / "tailings_slurry.toml")


def program():
    """The program slurox of the build the package comes from."""
    return os.environ.get("SLUROX_PROGRAM", "")
