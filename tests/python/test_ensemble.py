"""Ensembles: the bands and sensitivities of a sweep file are those the
program writes, row for row; the bands of one case repeated are that case's
own curve; the dataset has a case and a time dimension and survives its
netCDF file; the figures draw what they say; a cluster gives the threads'."""

import os
import shutil
import signal
import subprocess

import numpy as np
import pandas as pd
import pytest

import slurox

EXAMPLES = os.path.join(os.path.dirname(__file__), "..", "..", "examples")

SWEEP = {
    "case": "tailings_slurry.toml", "samples": 8, "seed": 4, "method": "lhs", "bands": [10, 50, 90],
    "vary": {"material.C": {"distribution": "lognormal", "mu": -11.5, "sigma": 0.3},
             "material.B1": {"distribution": "normal", "mean": -0.2, "sd": 0.01}},
    "correlation": {"material.C, material.B1": -0.5},
}


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    path = tmp_path_factory.mktemp("ensemble")
    shutil.copy(os.path.join(EXAMPLES, "tailings_slurry.toml"), path)
    return path


@pytest.fixture(scope="module")
def ens(folder):
    return slurox.ensemble(SWEEP, base_folder=folder, workers=3)


def read(path):
    return pd.read_csv(path, comment="#", float_precision="round_trip")


@pytest.fixture(scope="module")
def program_sweep(folder):
    """The program's sweep of the same file: its results folder."""
    import importlib
    text = importlib.import_module("slurox.sweep")._sweep_text(SWEEP)
    (folder / "s.toml").write_text(text)
    subprocess.run([os.environ["SLUROX_PROGRAM"], "sweep", "s.toml", "-q", "--force"],
                   cwd=folder, check=True, capture_output=True)
    return folder / "s-results"


def test_bands_and_sensitivities_are_the_programs(ens, folder, program_sweep):
    bands = read(folder / "s-results" / "bands.csv")
    mine = ens.bands()
    assert list(mine.columns) == ["series", "time", "cases", "p10", "p50", "p90"]
    pd.testing.assert_frame_equal(mine, bands, check_dtype=False)
    # and draws them: the fan chart of the height, the tornado of the final height.
    for figure in ("bands.svg", "tornado.svg"):
        assert (program_sweep / figure).read_text().endswith("</svg>\n")
    sensitivity = read(folder / "s-results" / "sensitivity.csv")
    pd.testing.assert_frame_equal(ens.sensitivity(), sensitivity, check_dtype=False)
    assert ens.table["final_height"].tolist() == read(
        folder / "s-results" / "sweep.csv")["final_height"].tolist()
    # The compression law sets where the column ends, the conductivity only
    # how soon it gets there.
    final = ens.sensitivity().set_index(["output", "input"]).loc["final_height"]
    assert abs(final.loc["material.B1", "regression"]) > abs(final.loc["material.C", "regression"])


def test_bands_of_one_case_repeated_are_its_curve(folder):
    repeated = dict(SWEEP, vary={"material.C": {"distribution": "normal", "mean": 1e-5,
                                                "sd": 0.0}})
    del repeated["correlation"]
    ens = slurox.ensemble(repeated, base_folder=folder, workers=2)
    alone = slurox.run(slurox.read_case(str(folder / "tailings_slurry.toml")).replace(
        {"material.C": 1e-5}))
    profiles = alone.profiles
    tops = profiles.groupby("time", sort=False)["elevation"].first()  # the top node first
    bands = ens.bands([5, 50, 95])
    heights = bands[bands["series"] == "height"]
    assert len(heights) >= 3
    for _, row in heights.iterrows():
        assert row["cases"] == 8
        assert row["p5"] == row["p50"] == row["p95"] == tops.loc[row["time"]]


def test_the_dataset_has_cases_and_times_and_its_netcdf_file(ens, tmp_path):
    xr = pytest.importorskip("xarray")
    ds = ens.dataset
    assert ds["height"].dims == ("case", "time")
    assert ds.sizes["case"] == 8
    np.testing.assert_array_equal(ds["time"], ens.times)
    for name in ("settlement", "top_outflow", "bottom_outflow", "base_excess_pore_pressure"):
        assert ds[name].shape == (8, len(ens.times))
    np.testing.assert_array_equal(ds["material.C"], ens.table["material.C"])
    # The median of the dataset's heights is the band's, a case at rest
    # holding its height after its end.
    middle = ens.bands([50]).query("series == 'height'")["p50"].to_numpy()
    assert not np.isnan(ds["height"].values).any()
    np.testing.assert_allclose(np.median(ds["height"].values, axis=0), middle, rtol=1e-15)
    path = tmp_path / "ensemble.nc"
    ens.to_netcdf(path)
    with xr.open_dataset(path) as back:
        np.testing.assert_array_equal(back["height"].values, ds["height"].values)
        assert list(back["ending"].values) == list(ens.table["ending"])


def test_the_figures(ens):
    fan = ens.plot_bands("settlement")
    labels = fan.axes[0].get_legend_handles_labels()[1]
    assert labels == ["10 to 90 %", "50 %"]
    tornado = ens.plot_tornado()
    bars = [label.get_text() for label in tornado.axes[0].get_yticklabels()]
    assert sorted(bars) == ["material.B1", "material.C"]
    with pytest.raises(ValueError, match="the series are"):
        ens.plot_bands("volume")


def test_a_cluster_gives_the_ensemble_of_threads(ens, folder):
    distributed = pytest.importorskip("distributed")
    signal.alarm(240)
    try:
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                      dashboard_address=None, timeout=120) as cluster:
            with distributed.Client(cluster, timeout=120) as client:
                on_cluster = slurox.ensemble(SWEEP, base_folder=folder, client=client)
    finally:
        signal.alarm(0)
    assert on_cluster.table.equals(ens.table)
    pd.testing.assert_frame_equal(on_cluster.bands(), ens.bands())


def test_a_worker_killed_mid_sweep_loses_no_case(folder):
    import threading
    import time
    distributed = pytest.importorskip("distributed")
    many = dict(SWEEP, samples=200)
    threads = slurox.ensemble(many, base_folder=folder, workers=3)
    signal.alarm(280)
    try:
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                      dashboard_address=None, timeout=120) as cluster:
            with distributed.Client(cluster, timeout=120) as client:
                client.wait_for_workers(2, timeout=120)
                found = {}
                sweep = threading.Thread(target=lambda: found.update(ens=slurox.ensemble(
                    many, base_folder=folder, client=client)))
                sweep.start()
                time.sleep(1.5)
                assert sweep.is_alive()  # killed mid-sweep, not after it
                pid = next(iter(client.run(os.getpid).values()))
                os.kill(pid, signal.SIGKILL)
                sweep.join(240)
    finally:
        signal.alarm(0)
    on_cluster = found["ens"]
    assert on_cluster.table.equals(threads.table)
    assert (on_cluster.table["ending"] != "failed").all()
    pd.testing.assert_frame_equal(on_cluster.bands(), threads.bands())


def test_the_programs_netcdf_file_is_the_packages(ens, program_sweep, tmp_path):
    xr = pytest.importorskip("xarray")
    path = tmp_path / "python.nc"
    ens.to_netcdf(path)
    with xr.open_dataset(program_sweep / "ensemble.nc") as program, \
            xr.open_dataset(path) as package:
        assert program["height"].dims == ("case", "time")
        assert program.sizes["case"] == 8 and program.sizes["time"] >= 3
        np.testing.assert_array_equal(program["case"], package["case"])
        np.testing.assert_array_equal(program["time"], package["time"])
        names = ["height", "settlement", "top_outflow", "bottom_outflow",
                 "base_excess_pore_pressure", "final_height", "material.C", "material.B1"]
        for name in names:
            np.testing.assert_array_equal(program[name].values, package[name].values,
                                          err_msg=name)
        # Every case has a height at every time (the settled ones hold theirs),
        # and the water comes out as the column settles.
        assert np.isfinite(program["height"].values).all()
        settled = program["settlement"].values[:, -1]
        assert (settled > 0).all()
        heights = program["height"].values
        np.testing.assert_allclose(heights[:, 0] - heights[:, -1], settled, rtol=1e-12)


def test_profiles_on_request_share_one_axis_of_depth(folder):
    """Profiles of columns of two heights on the one axis of depth: the law at
    the base, the base's series, the same in the program's netCDF file."""
    xr = pytest.importorskip("xarray")
    sweep = dict(SWEEP, samples=3, profiles=True,
                 vary={"layer.H0": [5.0, 10.0], **SWEEP["vary"]})
    ds = slurox.ensemble(sweep, base_folder=folder, workers=2).dataset
    assert ds["void_ratio"].dims == ("case", "time", "depth")
    np.testing.assert_allclose(ds["depth"], np.linspace(0.0, 1.0, 51), rtol=1e-15, atol=0)
    heights = ds["height"].values
    assert heights[:3, 0].max() < heights[3:, 0].min()  # two heights, one axis
    base = slurox.read_case(folder / "tailings_slurry.toml").to_dict()["material"]
    e = ds["void_ratio"].values
    # At the base, a node of every listing: the compression law's stress of
    # its void ratio, e = A1 (sigma' + Z1)^B1, and the series' pore pressure.
    b1 = ds["material.B1"].values[:, None]
    np.testing.assert_allclose(ds["effective_stress"].values[:, :, -1],
                               (e[:, :, -1] / base["A1"]) ** (1.0 / b1) - base["Z1"],
                               rtol=1e-9, atol=1e-9)
    np.testing.assert_array_equal(ds["excess_pore_pressure"].values[:, :, -1],
                                  ds["base_excess_pore_pressure"].values)
    # The slurry starts uniform, and settles densest at the base.
    np.testing.assert_allclose(e[:, 0, :], e[:, 0, :1].repeat(51, axis=1), rtol=1e-12)
    assert (e[:, -1, -1] < e[:, -1, 0]).all()
    # Without the request, no profiles.
    assert "void_ratio" not in slurox.ensemble(dict(sweep, profiles=False), base_folder=folder,
                                               workers=2).dataset
    # The program's file holds the same.
    import importlib
    text = importlib.import_module("slurox.sweep")._sweep_text(sweep)
    (folder / "p.toml").write_text(text)
    subprocess.run([os.environ["SLUROX_PROGRAM"], "sweep", "p.toml", "-q", "--force"],
                   cwd=folder, check=True, capture_output=True)
    with xr.open_dataset(folder / "p-results" / "ensemble.nc") as program:
        for name in ("void_ratio", "effective_stress", "excess_pore_pressure", "depth"):
            np.testing.assert_array_equal(program[name].values, ds[name].values, err_msg=name)
