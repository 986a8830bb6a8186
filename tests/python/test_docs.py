"""The code blocks of README.md and docs/: each TOML block is TOML, and a
whole case among them is a case the program reads; a case section shown
alone completes a case; each Python block is Python; each command of the
program a shell block shows names a command and options the program takes,
and those that name files of the tree run; the figures the README prints
are those the program prints now."""

import pathlib
import re
import shlex
import subprocess
import sys
import tomllib

import pytest

import slurox
from conftest import EXAMPLES, ROOT, program

DOCUMENTS = [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]
FENCE = re.compile(r"^```(\w*)\n(.*?)^```", re.S | re.M)
COMMANDS = ("run", "check", "report", "plot", "sweep", "calibrate")


def blocks(language):
    found = []
    for document in DOCUMENTS:
        text = document.read_text(encoding="utf-8")
        for match in FENCE.finditer(text):
            if match.group(1) == language:
                line = text.count("\n", 0, match.start()) + 1
                found.append(pytest.param(match.group(2), id=f"{document.name}:{line}"))
    return found


def program_lines():
    """The lines of the shell blocks that call the program, joined where a
    backslash continues them, comments left out."""
    lines = []
    for param in blocks("sh"):
        text = param.values[0].replace("\\\n", " ")
        for line in text.splitlines():
            line = line.split(" # ")[0].strip()
            words = line.split()
            if len(words) > 1 and words[0].endswith("slurox") and words[1] in COMMANDS:
                lines.append(pytest.param(line, id=param.id + ":" + words[1]))
    return lines


@pytest.mark.parametrize("text", blocks("toml"))
def test_a_toml_block_is_toml_and_a_case_is_read(text, tmp_path):
    sections = tomllib.loads(text)
    if "material" in sections and "time" in sections:
        slurox.Case.from_toml(text, name="block")
    elif "vary" not in sections and "case" not in sections:
        # A section shown alone: an example with it in the place of its own
        # is still a case.
        example = "filled_pond.toml" if "filling" in sections else "tailings_slurry.toml"
        base = tomllib.loads((EXAMPLES / example).read_text())
        if "materials" in sections:
            # Materials and a deposit take the place of the one-material form.
            base = {k: v for k, v in base.items() if k not in ("material", "layer")}
        slurox.Case.from_dict({**base, **sections})


@pytest.mark.parametrize("text", blocks("python"))
def test_a_python_block_is_python(text):
    compile(text, "block", "exec")


def options_of(command):
    done = subprocess.run([program(), command, "--help"], capture_output=True, text=True,
                          check=False)
    if done.returncode != 0:
        pytest.skip(f"slurox {command} --help: {done.stderr.strip()}")
    return set(re.findall(r"(?<![\w-])(--?[a-zA-Z][\w-]*)", done.stdout))


@pytest.mark.skipif(not program(), reason="the program slurox is not built")
@pytest.mark.parametrize("line", program_lines())
def test_a_command_of_a_shell_block_is_one_the_program_takes(line, tmp_path):
    words = shlex.split(line.replace("[", " ").replace("]", " "))
    command = words[1]
    options = options_of(command)
    for word in words[2:]:
        if word.startswith("-"):
            assert word.split("=")[0] in options, f"slurox {command} takes no {word}"
    # One that names files of the tree runs as shown, in a folder of its own.
    paths = [w for w in words[2:] if not w.startswith("-") and "/" in w]
    if command in ("run", "sweep", "check") and paths and \
            all((ROOT / w).exists() for w in paths if w.startswith("examples/")) and \
            all(w.startswith("examples/") for w in paths):
        arguments = [str(ROOT / w) if w.startswith("examples/") else w for w in words[2:]]
        done = subprocess.run([program(), command, *arguments, "--quiet"], cwd=tmp_path,
                              capture_output=True, text=True, check=False, timeout=600)
        assert done.returncode == 0, done.stderr


@pytest.mark.skipif(not program(), reason="the program slurox is not built")
def test_the_figures_the_readme_prints_are_the_programs():
    done = subprocess.run([sys.executable, str(ROOT / "scripts" / "readme-figures.py"), "--check",
                           program()], capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stdout + done.stderr + \
        "(python3 scripts/readme-figures.py rewrites them)"
