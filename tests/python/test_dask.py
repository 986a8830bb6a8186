"""The same sweep on a Dask cluster of two worker processes gives the same
rows as on threads."""

import os
import signal

import pytest

import slurox
from sweep_grid import GRID, base_case, check_table

distributed = pytest.importorskip("distributed")


@pytest.fixture
def client():
    # A hung cluster fails the test instead of holding it.
    signal.alarm(240)
    # The worker processes import slurox from where this process does.
    assert "PYTHONPATH" in os.environ
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None, timeout=120) as cluster:
        with distributed.Client(cluster, timeout=120) as client:
            client.wait_for_workers(2, timeout=120)
            yield client
    signal.alarm(0)


def test_a_cluster_gives_the_rows_of_threads(client):
    base = base_case()
    table = slurox.sweep(base, GRID, client=client)
    check_table(table, base)
    assert table.equals(slurox.sweep(base, GRID))
    # Each worker ran the package of this build, in a process of its own.
    where = client.run(lambda: (os.getpid(), slurox.__file__))
    assert len({pid for pid, _ in where.values()}) == 2
    assert {path for _, path in where.values()} == {slurox.__file__}
    histories = slurox.sweep(base, GRID[:2], client=client, histories=True)
    assert histories["history"][1].equals(slurox.run(base.replace(GRID[1])).history)
