/*
 * Finds an interpreter and the folder of the Python package, then replaces the running process
 * with that interpreter and a short inline script. The path of the executable decides the order of
 * the candidate folders, and the first one that holds the command on disk wins. All checks come
 * before the exec, because once it succeeds no C++ code is left to report a problem. The
 * environment is changed only after a folder is found, so the earlier error returns leave it
 * untouched.
 */
#include "cli/calibrate_command.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string_view>
#include <system_error>

// Baked in by the build where it builds the Python package (python/CMakeLists.txt).
#ifndef SLUROX_PYTHON_EXECUTABLE
#define SLUROX_PYTHON_EXECUTABLE "/usr/bin/python3"
#endif
#ifndef SLUROX_BUILD_TREE
#define SLUROX_BUILD_TREE ""
#endif
#ifndef SLUROX_BUILD_PYTHONPATH
#define SLUROX_BUILD_PYTHONPATH ""
#endif
#ifndef SLUROX_INSTALL_PYTHONPATH
#define SLUROX_INSTALL_PYTHONPATH ""
#endif

namespace slurox::cli {

namespace {

namespace fs = std::filesystem;

// The inline script exits with the same number when the import fails, so the two must change
// together.
constexpr int kBadUsage = 2;

// What the interpreter runs: the package's command, or a plain statement of
// why it cannot be loaded (a package built for another Python, numpy or scipy
// missing) with the exit status of an input that cannot be used.
constexpr const char* kBootstrap =
    "import sys\n"
    "try:\n"
    "    from slurox.calibrate_command import main\n"
    "except ImportError as error:\n"
    "    sys.stderr.write('slurox calibrate: the Python package slurox cannot be loaded by '\n"
    "                     + sys.executable + ': ' + str(error) + '\\n')\n"
    "    sys.exit(2)\n"
    "try:\n"
    "    sys.exit(main(sys.argv[1:]))\n"
    "except KeyboardInterrupt:\n"
    "    sys.exit(130)\n";

// An empty folder would turn into a path relative to the current directory, hence the first test.
// The error code makes an unreadable folder count as not holding the command instead of throwing.
bool holds_command(const fs::path& folder) {
  std::error_code error;
  return !folder.empty() && fs::is_regular_file(folder / "slurox" / "calibrate_command.py", error);
}

// Whether `path` lies inside `folder` (both made absolute and normal).
bool lies_in(const fs::path& path, const fs::path& folder) {
  // An empty folder has no components and could otherwise pass as a prefix of any path.
  if (folder.empty()) return false;
  std::error_code error;
  const fs::path inner = fs::weakly_canonical(path, error);
  const fs::path outer = fs::weakly_canonical(folder, error);
  // Compares whole components, not characters: /a/build holds /a/build/cli/x but not /a/build2/x.
  auto [end_of_outer, _] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return end_of_outer == outer.end();
}

}  // namespace

// A variable that is set but empty counts as unset.
PythonSetup python_setup(const fs::path& program, const char* slurox_python) {
  PythonSetup setup;
  setup.interpreter = slurox_python != nullptr && *slurox_python != '\0'
                          ? std::string(slurox_python)
                          : std::string(SLUROX_PYTHON_EXECUTABLE);
  const fs::path build = SLUROX_BUILD_PYTHONPATH;
  const fs::path install = SLUROX_INSTALL_PYTHONPATH;
  const bool from_build_tree = lies_in(program, SLUROX_BUILD_TREE);
  for (const fs::path& folder : from_build_tree ? std::vector{build, install}
                                                : std::vector{install, build}) {
    if (!folder.empty()) setup.package_folders.push_back(folder);
  }
  return setup;
}

fs::path find_package_folder(const PythonSetup& setup, const char* pythonpath) {
  for (const fs::path& folder : setup.package_folders) {
    if (holds_command(folder)) return folder;
  }
  std::string_view rest = pythonpath != nullptr ? pythonpath : "";
  // For "a::b" this tries a, skips the empty entry through holds_command, then tries b.
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const fs::path folder(std::string(rest.substr(0, colon)));
    if (holds_command(folder)) return folder;
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return {};
}

int calibrate_command(const std::vector<std::string>& arguments, std::ostream& err) {
  std::error_code ignored;
  // If the link can't be read the path is empty, which lies in no build tree, so the install
  // folder is tried first.
  const fs::path program = fs::read_symlink("/proc/self/exe", ignored);
  const PythonSetup setup = python_setup(program, std::getenv("SLUROX_PYTHON"));
  // A name without a slash is left to the PATH search of execvp; access would look for it in the
  // current directory.
  const bool bare_name = setup.interpreter.find('/') == std::string::npos;
  if (!bare_name && ::access(setup.interpreter.c_str(), X_OK) != 0) {
    err << "slurox calibrate: cannot run the Python interpreter " << setup.interpreter << ": "
        << std::strerror(errno)
        << " (the fit runs in Python: set SLUROX_PYTHON to an interpreter with numpy, scipy, "
           "pandas and matplotlib, such as Debian's /usr/bin/python3)\n";
    return kBadUsage;
  }
  const char* pythonpath = std::getenv("PYTHONPATH");
  const fs::path folder = find_package_folder(setup, pythonpath);
  if (folder.empty()) {
    err << "slurox calibrate: the Python package slurox is not found";
    if (!setup.package_folders.empty()) {
      err << " (looked in";
      for (const fs::path& tried : setup.package_folders) err << " " << tried.string();
      err << " and on PYTHONPATH)";
    }
    err << "; the fit runs in it: build it (SLUROX_BUILD_PYTHON) or install it, or put its "
           "folder on PYTHONPATH\n";
    return kBadUsage;
  }
  // The folder goes first so that it wins over other copies. The old value is copied before
  // setenv, which may invalidate the pointer from getenv.
  std::string path = folder.string();
  if (pythonpath != nullptr && *pythonpath != '\0') path += std::string(":") + pythonpath;
  ::setenv("PYTHONPATH", path.c_str(), 1);

  // The pointers borrow from setup and arguments, which outlive the exec. No shell is involved, so
  // spaces in file names survive.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(setup.interpreter.c_str()));
  argv.push_back(const_cast<char*>("-c"));
  argv.push_back(const_cast<char*>(kBootstrap));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // A successful exec discards whatever is still buffered.
  err.flush();
  if (bare_name) {
    ::execvp(argv[0], argv.data());
  } else {
    ::execv(argv[0], argv.data());
  }
  // Reached only when the exec failed, for instance for a bare name not on PATH.
  err << "slurox calibrate: cannot run the Python interpreter " << setup.interpreter << ": "
      << std::strerror(errno) << "\n";
  return kBadUsage;
}

}  // namespace slurox::cli
