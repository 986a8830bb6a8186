"""`slurox sweep --scheduler ADDRESS`: the program's cases on a Dask cluster of
a `dask scheduler` and two `dask worker` processes (random free ports, on this
machine) give the files of the same sweep on threads, byte for byte, also when
a worker is killed in the middle of the sweep; without distributed, or without
a scheduler at the address, the option says why and writes nothing."""

import json
import os
import pathlib
import shutil
import signal
import socket
import subprocess
import sys
import time

import numpy as np
import pytest

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"


def sweep_text(samples, profiles=False):
    return (f'case = "tailings_slurry.toml"\nsamples = {samples}\nseed = 7\nmethod = "lhs"\n'
            + ("profiles = true\n" if profiles else "") +
            '[vary]\n'
            '"material.C" = { distribution = "lognormal", mu = -11.5, sigma = 0.3 }\n'
            '"material.B1" = { distribution = "normal", mean = -0.2, sd = 0.01 }\n'
            '"layer.ME" = [0.5, 9.0]\n')  # 9.0 above E0: every such case refused


@pytest.fixture
def study(tmp_path):
    shutil.copy(EXAMPLES / "tailings_slurry.toml", tmp_path)
    return tmp_path


def program(*arguments, cwd, env=None):
    return subprocess.run([os.environ["SLUROX_PROGRAM"], "sweep", *arguments, "-q"], cwd=cwd,
                          capture_output=True, text=True, timeout=280, env=env)


def dask(*arguments, log):
    return subprocess.Popen([sys.executable, "-m", "dask", *arguments], stdout=log,
                            stderr=subprocess.STDOUT, start_new_session=True)


@pytest.fixture
def cluster(tmp_path):
    """A scheduler and two worker processes (without nannies: a worker killed
    stays dead); their address and the workers' processes."""
    distributed = pytest.importorskip(
        "distributed", reason="Dask's distributed (Debian: python3-distributed) is not installed")
    assert "PYTHONPATH" in os.environ  # the workers import slurox from this build
    signal.alarm(280)  # a hung cluster fails the test instead of holding it
    file = tmp_path / "scheduler.json"
    log = open(tmp_path / "dask.log", "w")
    processes = [dask("scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
                      "--scheduler-file", str(file), log=log)]
    try:
        while not file.exists() or not file.read_text().strip():
            assert processes[0].poll() is None, "the scheduler did not start"
            time.sleep(0.1)
        time.sleep(0.2)  # the file is written whole
        address = json.loads(file.read_text())["address"]
        workers = [dask("worker", address, "--nthreads", "1", "--no-nanny", "--no-dashboard",
                        "--host", "127.0.0.1", log=log) for _ in range(2)]
        processes += workers
        with distributed.Client(address, timeout=60) as client:
            client.wait_for_workers(2, timeout=120)
        yield address, workers
    finally:
        for process in processes:
            if process.poll() is None:
                process.kill()
            process.wait()
        log.close()
        signal.alarm(0)


def same_files(threads, cluster_folder, names):
    for name in names:
        assert (threads / name).read_bytes() == (cluster_folder / name).read_bytes(), name


def test_the_cluster_writes_the_files_of_threads(study, cluster):
    xr = pytest.importorskip("xarray")
    address, _ = cluster
    (study / "s.toml").write_text(sweep_text(6, profiles=True))
    on_threads = program("s.toml", "-o", "threads", "-j", "2", cwd=study)
    assert on_threads.returncode == 0, on_threads.stderr
    on_cluster = program("s.toml", "-o", "cluster", "--scheduler", address, cwd=study)
    assert on_cluster.returncode == 0, on_cluster.stderr
    assert f"on the cluster at {address} (2 workers at the start)" in on_cluster.stdout
    assert "6 refused" in on_cluster.stdout
    same_files(study / "threads", study / "cluster", ["sweep.csv", "bands.csv", "sensitivity.csv"])
    with xr.open_dataset(study / "threads" / "ensemble.nc") as a, \
            xr.open_dataset(study / "cluster" / "ensemble.nc") as b:
        assert a.identical(b)
        assert b["void_ratio"].dims == ("case", "time", "depth")
        # The refused cases have no profiles; the others one at every time.
        assert np.isfinite(b["void_ratio"].values[:6]).all()
        assert np.isnan(b["void_ratio"].values[6:]).all()
    # and the figures the threads' cases give.
    drawn = sorted(p.name for p in (study / "threads").glob("*.svg"))
    assert "bands.svg" in drawn
    assert sorted(p.name for p in (study / "cluster").glob("*.svg")) == drawn


def test_a_worker_killed_mid_sweep_loses_no_case(study, cluster):
    address, workers = cluster
    (study / "s.toml").write_text(sweep_text(150))
    on_threads = program("s.toml", "-o", "threads", "-j", "2", cwd=study)
    assert on_threads.returncode == 0, on_threads.stderr
    running = subprocess.Popen([os.environ["SLUROX_PROGRAM"], "sweep", "s.toml", "-o", "cluster",
                                "-q", "--scheduler", address], cwd=study,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    table = study / "cluster" / "sweep.csv"
    # Killed once some rows are in, with most of the cases still to run.
    while not table.exists() or len(table.read_text().splitlines()) < 2 + 5:
        assert running.poll() is None, running.communicate()
        time.sleep(0.05)
    rows_at_kill = len(table.read_text().splitlines()) - 2
    assert rows_at_kill < 150, "the sweep ended before the worker was killed"
    workers[0].send_signal(signal.SIGKILL)
    out, err = running.communicate(timeout=240)
    assert running.returncode == 0, err
    same_files(study / "threads", study / "cluster", ["sweep.csv", "bands.csv", "sensitivity.csv"])
    assert "run again after their worker was lost" in out, out
    assert "failed" not in (study / "cluster" / "sweep.csv").read_text()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def test_without_a_scheduler_nothing_is_written(study):
    pytest.importorskip("distributed", reason="Dask's distributed is not installed")
    (study / "s.toml").write_text(sweep_text(2))
    done = program("s.toml", "-o", "out", "--scheduler", f"tcp://127.0.0.1:{free_port()}",
                   cwd=study)
    assert done.returncode == 2
    assert "cannot reach the Dask scheduler at tcp://127.0.0.1:" in done.stderr
    assert not (study / "out").exists()


def test_without_distributed_the_option_says_so(study):
    # An interpreter where distributed cannot be imported: a package of that
    # name first on its path that refuses to load.
    fake = study / "no_distributed" / "distributed"
    fake.mkdir(parents=True)
    (fake / "__init__.py").write_text("raise ImportError('no distributed here')\n")
    env = dict(os.environ, PYTHONPATH=f"{fake.parent}:{os.environ.get('PYTHONPATH', '')}")
    (study / "s.toml").write_text(sweep_text(2))
    done = program("s.toml", "-o", "out", "--scheduler", "tcp://127.0.0.1:9", cwd=study, env=env)
    assert done.returncode == 2
    assert "--scheduler needs Dask's distributed (Debian: python3-distributed)" in done.stderr
    assert not (study / "out").exists()
    # and --files, which keeps each case's files on this machine, goes without a cluster.
    done = program("s.toml", "-o", "out", "--files", "--scheduler", "tcp://127.0.0.1:9",
                   cwd=study)
    assert done.returncode == 2 and "--files" in done.stderr
    assert not (study / "out").exists()
