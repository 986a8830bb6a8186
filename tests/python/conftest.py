"""The Python tests import the package from the source tree unless the path already holds it."""

import importlib.util
import pathlib
import sys

import matplotlib

matplotlib.use("Agg")

if importlib.util.find_spec("slurox") is None:
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "python"))
