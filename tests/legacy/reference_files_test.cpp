// The files of the legacy path, stored in tests/legacy/reference: each case is
// run afresh in a process of its own, in a temporary folder, and the run's
// files must equal the stored ones byte for byte. The bundled examples run
// through the program `slurox`; the other cases through the host of the shared
// library, which calls the entry SLUROX with the values of the case's
// arguments.txt. A failure names the file and its first line that differs.
//
// With SLUROX_REGENERATE_REFERENCE=1 in the environment the fresh files
// replace the stored ones instead (scripts/regenerate-reference.sh); the exit
// status and the finiteness of the files are checked either way, so that a run
// that stops otherwise or writes a non-finite number is never stored.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The files the run itself writes; console.log, the CSV tables and anything
// else the program adds to its folder are not part of the legacy path.
constexpr const char* kRunFiles[] = {"input",  "vd.out",      "ts.out",
                                     "tc.out", "heights.out", "voids.out"};

enum class Runner { Program, Entry };

struct ReferenceCase {
  const char* name;  // the folder of its files; for the program, the example's name
  Runner runner;
  int status;  // the exit status of the run's process
};

constexpr ReferenceCase kCases[] = {
    // The bundled examples, as a user runs them.
    {"tailings_slurry", Runner::Program, 0},
    {"pervious_base", Runner::Program, 0},
    {"continued_run", Runner::Program, 0},
    // A new column on each base.
    {"new_column_impervious_base", Runner::Entry, 0},
    {"new_column_pressure_head_base", Runner::Entry, 0},
    {"new_column_pervious_base", Runner::Entry, 0},
    {"new_column_velocity_base", Runner::Entry, 0},
    // The other paths of the entry.
    {"evaporating_top", Runner::Entry, 0},
    {"continued_profile", Runner::Entry, 0},
    {"staged_filling_continued", Runner::Entry, 0},
    {"no_output_times", Runner::Entry, 0},
    {"minimum_void_ratio_stop", Runner::Entry, 4},
    {"refined_column", Runner::Entry, 0},
    {"refined_column_stop", Runner::Entry, 4},
};

// A failure names the case, not the bytes of its entry in the table.
void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.name; }

const fs::path kReference = SLUROX_REFERENCE_DIR;

bool regenerating() {
  const char* value = std::getenv("SLUROX_REGENERATE_REFERENCE");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string name = (fs::temp_directory_path() / "slurox_reference_XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `arguments` (the program first) with its standard input empty and its
// standard output in `output`; returns its exit status, -1 for a process that
// did not end by itself (a signal, a sanitizer's abort).
int run_process(const std::vector<std::string>& arguments, const fs::path& output) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -2;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The text of a bundled example with its [numerics] scheme set to the legacy
// one: the stored files are those of the legacy path, whatever scheme the
// example itself runs on. Every example names its scheme.
std::string on_the_legacy_scheme(std::string text) {
  const std::string key = "\nscheme = ";
  const std::size_t at = text.find(key);
  if (at == std::string::npos) throw std::logic_error("the example names no scheme");
  const std::size_t end = text.find('\n', at + key.size());
  return text.replace(at + 1, end - (at + 1), "scheme = \"legacy\"");
}

// Runs the case with its files in `folder` (made here); returns the status.
int run_case(const ReferenceCase& c, const fs::path& folder, const fs::path& console) {
  if (c.runner == Runner::Program) {
#ifdef SLUROX_CLI_PATH
    const fs::path legacy_case = folder.parent_path() / (std::string(c.name) + ".toml");
    std::ofstream(legacy_case, std::ios::binary) << on_the_legacy_scheme(read_bytes(
        fs::path(SLUROX_EXAMPLES_DIR) / (std::string(c.name) + ".toml")));
    return run_process(
        {SLUROX_CLI_PATH, "run", legacy_case.string(), "-o", folder.string(), "--quiet"},
        console);
#else
    throw std::logic_error("the program is not built");
#endif
  }
  fs::create_directories(folder);
  return run_process(
      {SLUROX_ENTRY_HOST_PATH, (kReference / c.name / "arguments.txt").string(), folder.string()},
      console);
}

// The line of `text` (1 for the first) that holds the byte at `offset`.
std::size_t line_at(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n' ? 1 : 0;
  return line;
}

// Where the line that holds the byte at `offset` begins.
std::size_t line_start(std::string_view text, std::size_t offset) {
  const std::size_t previous_end =
      offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
  return previous_end == std::string_view::npos ? 0 : previous_end + 1;
}

// The line that begins at `from`, its tabs and line ends shown.
std::string shown_line(std::string_view text, std::size_t from) {
  if (from >= text.size()) return "(the file ends before this line)";
  const std::size_t end = text.find('\n', from);
  const std::string_view line =
      text.substr(from, end == std::string_view::npos ? std::string_view::npos : end + 1 - from);
  std::string shown = "\"";
  for (char ch : line) {
    if (ch == '\t') {
      shown += "\\t";
    } else if (ch == '\r') {
      shown += "\\r";
    } else if (ch == '\n') {
      shown += "\\n";
    } else {
      shown += ch;
    }
  }
  return shown + "\"";
}

// Nothing when the texts are the same, else their first line that differs.
// The texts agree up to that line, so it begins at the same byte in both.
std::string first_difference(std::string_view stored, std::string_view fresh) {
  std::size_t at = 0;
  while (at < stored.size() && at < fresh.size() && stored[at] == fresh[at]) ++at;
  if (at == stored.size() && at == fresh.size()) return {};
  const std::size_t from = line_start(stored, at);
  std::ostringstream out;
  out << "differs first at line " << line_at(stored, at) << " (byte " << at + 1 << ")\n"
      << "  stored: " << shown_line(stored, from) << "\n"
      << "  fresh:  " << shown_line(fresh, from);
  return out.str();
}

// Where the first non-finite number stands ("NaN", "Inf" or "-Inf" as the
// writer spells them, taken in any case and not inside a word); npos when none.
std::size_t first_non_finite(std::string_view text) {
  auto letter = [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)) != 0; };
  for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
    std::string word;
    for (std::size_t k = 0; k < 3; ++k) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + k])));
    }
    if ((word == "nan" || word == "inf") && (i == 0 || !letter(text[i - 1])) &&
        (i + 3 == text.size() || !letter(text[i + 3]))) {
      return i;
    }
  }
  return std::string_view::npos;
}

class LegacyReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(LegacyReference, FreshRunWritesTheStoredFiles) {
  const ReferenceCase& c = GetParam();
#ifndef SLUROX_CLI_PATH
  if (c.runner == Runner::Program) GTEST_SKIP() << "the program slurox is not built";
#endif
  TemporaryFolder temporary;
  const fs::path folder = temporary.path() / "run";
  const int status = run_case(c, folder, temporary.path() / "console.txt");
  if (status != c.status) {
    const std::string console = read_bytes(temporary.path() / "console.txt");
    FAIL() << c.name << " ended with status " << status << ", not " << c.status
           << "; its console ends:\n"
           << console.substr(console.size() > 2000 ? console.size() - 2000 : 0);
  }

  const fs::path stored_folder = kReference / c.name;
  for (const char* name : kRunFiles) {
    SCOPED_TRACE(std::string(c.name) + "/" + name);
    ASSERT_TRUE(fs::is_regular_file(folder / name)) << "the run wrote no file " << name;
    const std::string fresh = read_bytes(folder / name);
    const std::size_t non_finite = first_non_finite(fresh);
    ASSERT_EQ(non_finite, std::string_view::npos)
        << name << " shows a non-finite number at line " << line_at(fresh, non_finite) << ": "
        << shown_line(fresh, line_start(fresh, non_finite));
    if (regenerating()) {
      const fs::path stored = stored_folder / name;
      if (!fs::exists(stored) || read_bytes(stored) != fresh) {
        fs::create_directories(stored_folder);
        std::ofstream(stored, std::ios::binary) << fresh;
        std::cout << "rewrote " << stored.string() << "\n";
      }
      continue;
    }
    ASSERT_TRUE(fs::is_regular_file(stored_folder / name))
        << "no stored file " << (stored_folder / name).string()
        << " (scripts/regenerate-reference.sh writes it)";
    const std::string difference = first_difference(read_bytes(stored_folder / name), fresh);
    EXPECT_TRUE(difference.empty()) << c.name << "/" << name << " " << difference;
  }
}

INSTANTIATE_TEST_SUITE_P(Stored, LegacyReference, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) {
                           return std::string(info.param.name);
                         });

// Every stored folder belongs to a case of the table, and every case of the
// entry has its arguments, so that no stored file is left unchecked.
TEST(LegacyReferenceFolder, HoldsTheCasesOfTheTable) {
  std::set<std::string> cases;
  for (const ReferenceCase& c : kCases) {
    cases.insert(c.name);
    if (c.runner == Runner::Entry) {
      EXPECT_TRUE(fs::is_regular_file(kReference / c.name / "arguments.txt")) << c.name;
    } else {
      EXPECT_TRUE(
          fs::is_regular_file(fs::path(SLUROX_EXAMPLES_DIR) / (std::string(c.name) + ".toml")))
          << c.name;
    }
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(kReference)) {
    if (entry.is_directory()) {
      EXPECT_EQ(cases.count(entry.path().filename().string()), 1U)
          << entry.path().string() << " is no case of the table";
    }
  }
}

}  // namespace
