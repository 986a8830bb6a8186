"""The bundled tailings slurry with five values of the conductivity constant C,
swept on every core and on a local Dask cluster, and the five settlement
curves. From the project root, after `bash scripts/run-example.sh`:

    PYTHONPATH=build/default/python /usr/bin/python3 examples/python/vary_conductivity.py

It prints the two tables and writes settlement.png in the current folder.
"""

import pathlib

import distributed

import slurox

case = slurox.read_case(pathlib.Path(__file__).parents[1] / "tailings_slurry.toml")
changes = [{"material.C": c} for c in (2.5e-6, 5e-6, 1e-5, 2e-5, 4e-5)]
columns = ["material.C", "ending", "final_time", "final_height", "steps"]

if __name__ == "__main__":  # the cluster's worker processes import this file
    # On every core of this machine, in threads over the C++ core.
    table = slurox.sweep(case, changes, histories=True)
    print(table[columns].to_string(float_format="%g"))

    # The same cases on a Dask cluster: here a local one of four worker
    # processes, which find slurox through PYTHONPATH as this process does.
    with distributed.LocalCluster(n_workers=4, threads_per_worker=1,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        on_cluster = slurox.sweep(case, changes, client=client, histories=True)
    print(on_cluster[columns].to_string(float_format="%g"))
    assert on_cluster.drop(columns="history").equals(table.drop(columns="history"))

    figure = slurox.plot_settlement(table, label="material.C")
    figure.savefig("settlement.png")
