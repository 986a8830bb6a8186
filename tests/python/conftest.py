"""What the tests of the Python package share: the bundled examples."""

import os
import pathlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"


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
