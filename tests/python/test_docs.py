"""The code blocks of README.md and docs/: each TOML block is TOML, and a
whole case among them is a case the program reads; a case section shown
alone completes a case; each Python block is Python; each command of the
program a shell block shows names a command and options the program takes,
and those that name files of the tree run; the figures the README prints
are those the program prints now; each Python block runs, and each C and C++
block is built against the library and run, in a folder holding a copy of
examples/, unless the document marks it `<!-- not run: reason -->`; the
README's find_package block builds a project of its own against the build
installed into a prefix of the test's."""

import pathlib
import re
import shlex
import shutil
import os
import subprocess
import sys
import tomllib

import pytest

import slurox
from conftest import EXAMPLES, ROOT, program

DOCUMENTS = [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]
FENCE = re.compile(r"^```(\w*)\n(.*?)^```", re.S | re.M)
NOT_RUN = re.compile(r"<!--\s*not run:\s*([^\n]*?)\s*-->\s*$")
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


def runnable_blocks(*languages):
    """The blocks of these languages with the reason the document gives, in
    a comment just before one, for not running it ("" where none)."""
    found = []
    for document in DOCUMENTS:
        text = document.read_text(encoding="utf-8")
        for match in FENCE.finditer(text):
            if match.group(1) in languages:
                line = text.count("\n", 0, match.start()) + 1
                marked = NOT_RUN.search(text, 0, match.start())
                reason = marked.group(1) if marked else ""
                found.append(pytest.param(match.group(1), match.group(2), reason,
                                          id=f"{document.name}:{line}"))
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


@pytest.fixture
def folder_with_examples(tmp_path):
    shutil.copytree(EXAMPLES, tmp_path / "examples")
    return tmp_path


@pytest.mark.parametrize("language, text, reason", runnable_blocks("python"))
def test_a_python_block_runs_on_the_examples(language, text, reason, folder_with_examples):
    if reason:
        pytest.skip(reason)
    done = subprocess.run([sys.executable, "-c", text], cwd=folder_with_examples,
                          capture_output=True, text=True, check=False, timeout=600)
    assert done.returncode == 0, done.stdout + done.stderr


def as_program(language, text):
    """A block that is a whole program as it is; a fragment inside main, after
    its own #include lines and the header of the library it shows."""
    if re.search(r"\bint\s+main\s*\(", text):
        return text
    lines = text.splitlines()
    includes = [line for line in lines if line.startswith("#include")]
    body = [line for line in lines if not line.startswith("#include")]
    header = "slurox/slurox.h" if language == "c" else "slurox/slurox.hpp"
    return "\n".join([f"#include <{header}>", "#include <stdio.h>", *includes,
                      "int main(void) {", *body, "return 0;", "}", ""])


@pytest.mark.parametrize("language, text, reason", runnable_blocks("c", "cpp"))
def test_a_c_or_cpp_block_builds_against_the_library_and_runs(language, text, reason,
                                                              folder_with_examples):
    if reason:
        pytest.skip(reason)
    if os.environ.get("SLUROX_BLOCKS_IN_DEFAULT_BUILD"):
        pytest.skip("the blocks are built and run in the default build")
    compiler = os.environ.get("SLUROX_C_COMPILER" if language == "c" else "SLUROX_CXX_COMPILER")
    library = os.environ.get("SLUROX_C_LIBRARY" if language == "c" else "SLUROX_CPP_LIBRARY")
    if not compiler or not library:
        pytest.skip("the build gives no compiler or library (run through CTest)")
    source = folder_with_examples / ("block.c" if language == "c" else "block.cpp")
    source.write_text(as_program(language, text))
    executable = folder_with_examples / "block"
    standard = "-std=c11" if language == "c" else "-std=c++20"
    library = pathlib.Path(library)
    # The compiler itself is not run under the sanitizers' preloaded runtimes.
    environment = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    built = subprocess.run([compiler, standard, "-I", os.environ["SLUROX_INCLUDE_DIR"], str(source), "-o",
                            str(executable), str(library), f"-Wl,-rpath,{library.parent}"],
                           capture_output=True, text=True, check=False, env=environment)
    assert built.returncode == 0, built.stderr
    done = subprocess.run([str(executable)], cwd=folder_with_examples, capture_output=True,
                          text=True, check=False, timeout=600)
    assert done.returncode == 0, done.stdout + done.stderr


CONSUMER = """#include <slurox/slurox.hpp>

#include <cstdio>

int main(int argc, char** argv) {
  const slurox::Case c = slurox::read_case(argv[1]);
  const slurox::Version v = slurox::version();
  std::printf("%d.%d.%d %d\\n", v.major, v.minor, v.patch, c.material.GS > 0.0 ? 1 : 0);
  return 0;
}
"""


@pytest.mark.parametrize("text", [p for p in blocks("cmake") if "find_package(slurox" in
                                  p.values[0]])
def test_a_cmake_block_finds_the_installed_package(text, tmp_path):
    """The README's own lines, in a project of their own, against the build
    installed into a prefix of the test's."""
    build = os.environ.get("SLUROX_BUILD_DIR")
    if not build or not (pathlib.Path(build) / "CMakeCache.txt").exists():
        pytest.skip("no build folder to install (SLUROX_BUILD_DIR; run through CTest)")
    if os.environ.get("SLUROX_BLOCKS_IN_DEFAULT_BUILD"):
        pytest.skip("the blocks are built and run in the default build")
    compiler = os.environ.get("SLUROX_CXX_COMPILER")
    if not compiler:
        pytest.skip("the build gives no compiler (run through CTest)")
    prefix = tmp_path / "prefix"
    installed = subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)],
                               capture_output=True, text=True, check=False)
    assert installed.returncode == 0, installed.stderr
    project = tmp_path / "consumer"
    project.mkdir()
    (project / "app.cpp").write_text(CONSUMER)
    (project / "CMakeLists.txt").write_text(
        "cmake_minimum_required(VERSION 3.25)\nproject(consumer LANGUAGES C CXX)\n"
        "set(CMAKE_CXX_STANDARD 20)\nadd_executable(app app.cpp)\n" + text)
    environment = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    for step in (["cmake", "-S", str(project), "-B", str(tmp_path / "build"),
                  f"-DCMAKE_PREFIX_PATH={prefix}", f"-DCMAKE_CXX_COMPILER={compiler}"],
                 ["cmake", "--build", str(tmp_path / "build")]):
        done = subprocess.run(step, capture_output=True, text=True, check=False,
                              env=environment)
        assert done.returncode == 0, done.stdout + done.stderr
    done = subprocess.run([str(tmp_path / "build" / "app"), str(EXAMPLES / "tailings_slurry.toml")],
                          capture_output=True, text=True, check=False, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    printed, case_read = done.stdout.split()
    header = (ROOT / "include" / "slurox" / "version.h").read_text()
    parts = [re.search(rf"#define SLUROX_VERSION_{p} (\d+)", header).group(1)
             for p in ("MAJOR", "MINOR", "PATCH")]
    assert printed == ".".join(parts)
    assert case_read == "1"
