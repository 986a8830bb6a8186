"""The folder of a run from Python (`slurox.run(case, directory=D)`): nothing is written or
removed through a symbolic link, an earlier run's files are replaced only with replace=True,
and the run holds the folder's lock, so that a second run into it is refused (status 2) and
writes nothing. The links point into a folder "outside" whose files must stay as they are."""

import threading

import pytest

import slurox
from slurox import _slurox

SYSTEM_FILES = ("input", "vd.out", "ts.out", "tc.out", "heights.out", "voids.out", "console.log")


@pytest.fixture
def short(slurry):
    return slurry.replace(H0=1.0, output=[1.0, 5.0], max_step=1.0)


def contents(folder):
    """What a folder holds, entry by entry: a file's bytes, a link's target, or a folder's
    own contents."""
    found = {}
    for entry in sorted(folder.iterdir()):
        if entry.is_symlink():
            found[entry.name] = ("link", str(entry.readlink()))
        elif entry.is_dir():
            found[entry.name] = ("folder", contents(entry))
        else:
            found[entry.name] = entry.read_bytes()
    return found


@pytest.fixture
def place(tmp_path):
    outside = tmp_path / "outside"
    outside.mkdir()
    for name in ("vd.out", "summary.json", "profiles.png"):
        (outside / name).write_text(f"outside {name}")
    run = tmp_path / "run"
    run.mkdir()
    return run, outside


CASES = [
    # what is there, replace, status, what the message says
    ("nothing", False, 0, ""),
    ("an earlier input", False, 2, "holds an earlier run (input); give replace=True"),
    ("an earlier input", True, 0, ""),
    ("a link to a file as vd.out", False, 2, "(the symbolic link vd.out)"),
    ("a link to a file as vd.out", True, 0, ""),
    ("a link to a file as console.log", False, 2, "(the symbolic link console.log)"),
    ("a link to a file as console.log", True, 0, ""),
    ("a link to a folder as ts.out", True, 0, ""),
    ("a folder as vd.out", True, 2, "vd.out is a folder there"),
]


def arrange(what, run, outside):
    if what == "an earlier input":
        (run / "input").write_text("earlier")
    elif what.startswith("a link to a file as "):
        (run / what.rsplit(" ", 1)[1]).symlink_to(outside / "vd.out")
    elif what == "a link to a folder as ts.out":
        (run / "ts.out").symlink_to(outside)
    elif what == "a folder as vd.out":
        (run / "vd.out").mkdir()


@pytest.mark.parametrize("what, replace, status, message", CASES)
def test_nothing_is_written_through_a_link_nor_over_an_earlier_run(short, place, what,
                                                                   replace, status, message):
    run, outside = place
    arrange(what, run, outside)
    outside_before, before = contents(outside), contents(run)
    result = slurox.run(short, directory=run, replace=replace)
    assert result.status == status, result.message
    assert contents(outside) == outside_before
    if status:
        assert message in result.message
        assert result.ending == "stopped"
        assert contents(run) == before
        return
    for name in SYSTEM_FILES:
        assert (run / name).is_file() and not (run / name).is_symlink(), name
    assert (run / "input").read_text() != "earlier"
    assert not (run / ".slurox.lock").exists()


def test_a_folder_held_by_another_run_is_refused_and_released_on_an_exception(short, place):
    run, _ = place
    with _slurox.FolderLock(run) as held:
        assert held.held
        before = contents(run)
        for replace in (False, True):
            result = slurox.run(short, directory=run, replace=replace)
            assert result.status == 2
            assert f"another run is writing in the folder {run}" in result.message
            assert contents(run) == before
    assert not (run / ".slurox.lock").exists()

    # A run that ends in an exception lets go of its folder too.
    def interrupt(time, height, steps):
        raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        _slurox.run(short._data, str(run), interrupt)
    assert not (run / ".slurox.lock").exists()
    assert _slurox.FolderLock(run).held
    assert slurox.run(short, directory=run, replace=True).status == 0


def test_of_runs_started_together_into_one_folder_one_writes_it(short, tmp_path):
    folder = tmp_path / "shared"
    folder.mkdir()
    runs = 4
    start = threading.Barrier(runs)
    results = [None] * runs

    def one(k):
        case = short.replace(H0=1.0 + 0.25 * k)
        start.wait()
        results[k] = slurox.run(case, directory=folder)

    threads = [threading.Thread(target=one, args=(k,)) for k in range(runs)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    statuses = sorted(r.status for r in results)
    assert statuses == [0] + [2] * (runs - 1)
    for r in results:
        if r.status:
            assert ("another run is writing" in r.message
                    or "holds an earlier run" in r.message), r.message
    written = next(r for r in results if r.status == 0)
    solids = f"{written.summary['solids_height']:.15g}"
    assert solids in (folder / "ts.out").read_text()
    assert not (folder / ".slurox.lock").exists()
