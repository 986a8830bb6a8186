#pragma once
// `slurox calibrate CASE.toml OBSERVATIONS.csv [--vary A1,B1,C,D] [-o DIR] ...`:
// the fit is the Python package's (slurox.calibrate_command, docs/calibration.md),
// so the program hands its arguments, as given, to that command in a Python
// interpreter: the one SLUROX_PYTHON names, else the one the build was
// configured with, with the package's folder put first on PYTHONPATH.
//
// The package's folder is that of the build tree when the program is the build
// tree's, else that of the install; then the other of the two; then any folder
// of PYTHONPATH that holds the package.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace slurox::cli {

struct PythonSetup {
  std::string interpreter;
  std::vector<std::filesystem::path> package_folders;  // in the order they are tried
};

// The interpreter and the folders to try for the program at `program`.
PythonSetup python_setup(const std::filesystem::path& program, const char* slurox_python);

// The first folder of setup.package_folders, then of `pythonpath` (a
// colon-separated list, or null), that holds the package's calibrate command;
// empty when none does.
std::filesystem::path find_package_folder(const PythonSetup& setup, const char* pythonpath);

// Runs the command: this process becomes the interpreter, whose exit status
// is the command's (0 fitted, 2 input that cannot be used, 1 the fit failed).
// Returns only when that cannot be done: 2, after saying why on `err` (no
// interpreter, no package).
int calibrate_command(const std::vector<std::string>& arguments, std::ostream& err);

}  // namespace slurox::cli
