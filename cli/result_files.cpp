#include "cli/result_files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>
#include <variant>

#include "case_file/bounded_file.h"

namespace slurox::cli {

ResultFileError::ResultFileError(std::string file, std::size_t line, const std::string& what)
    : std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
                         what),
      file_(std::move(file)),
      line_(line) {}

namespace {

// The texts of the records. Headings are free-form records: in the file each
// begins with one blank before the text given here (trailing blanks and tabs
// are not compared).
constexpr std::string_view kTimeRecord = "TIME = ";
// Unlike the headings, these records start in the first column and are matched as prefixes, with
// the number following directly.
constexpr std::string_view kVelocityRecord = "STEADY STATE VELOCITY = ";
constexpr std::string_view kHeadLossRecord = "STEADY STATE HEAD LOSS = ";
constexpr std::string_view kInitialHeadings[] = {
    "                 INITIAL STATE                         STEADY STATE",
    "                     VOID       SOLID      WATER                    VOID",
    "-NODE--ELEVATION-   -RATIO-   -CONTENT-  -PRESSURE-  -ELEVATION-   -RATIO-"};
constexpr std::string_view kOrdinaryHeadings[] = {
    "                    VOID        SOLID      WATER        ALPHA",
    "-NODE--ELEVATION-  -RATIO-    -CONTENT-  -PRESSURE-    -VALUES-"};
constexpr std::string_view kSeriesHeadings[] = {
    "                        AVERAGE   CUMULATED  CUMULATED",
    "              SOIL        DRY      OUTFLOW    OUTFLOW          CRUST",
    "  -TIME-    -HEIGHT-   -DENSITY-    -TOP-     -BOTTOM-      -THINKNESS-"};
// The headings of "tc.out", each written as two items.
constexpr std::string_view kCrackHeadings[] = {
    "              CRACK     SOIL     TOTAL     CRACK     FLUID SIDE-WALL SIMULATED",
    "   -TIME-    -DEPTH-  -HEIGHT-  -VOLUME-  -VOLUME-  -VOLUME- -LOSS-  -RATE-"};
// Compared as a whole line, so the schedule's columns have a fixed order, unlike those of the
// tables read through csv_header().
constexpr std::string_view kScheduleHeader = "time,placed_height";
// The closing records of "ts.out", leading blanks included.
constexpr std::string_view kSolidsHeight = " THE TOTAL HEIGHT OF SOIL SOLID IS ";
constexpr std::string_view kDesiccationStart = "  THE DESSICATION PROCESS START AT : ";
constexpr std::string_view kSelfWeightEnd =
    "  TIME WHEN THE SELF-WEIGHT CONSOLIDATION ENDS AT BOTTOM : ";

// Field widths: a label I4 and E12.4 values in the listings, E11.4 in the
// time-series rows, F10.4 (and F10.7) in the crack records.
constexpr std::size_t kLabelWidth = 4;
// Width and count together fix the length of a row, which row_fields() insists on: 4 + 6 * 12 = 76
// columns for an initial listing row, 4 + 5 * 12 = 64 for an ordinary one, 6 * 11 = 66 in the time
// series and 8 * 10 = 80 in the crack records.
constexpr std::size_t kListingWidth = 12;
constexpr std::size_t kSeriesWidth = 11;
constexpr std::size_t kCrackWidth = 10;
constexpr std::size_t kInitialValues = 6;
constexpr std::size_t kOrdinaryValues = 5;
constexpr std::size_t kSeriesValues = 6;
constexpr std::size_t kCrackValues = 8;

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view trim_end(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool starts_with(std::string_view s, std::string_view prefix) {
  // substr() stops at the end of the text, so a record shorter than the prefix compares unequal
  // instead of throwing.
  return s.substr(0, prefix.size()) == prefix;
}

// Whether a record is the free-form heading `text`.
bool is_heading(std::string_view record, std::string_view text) {
  // The first test also makes sure that there is a character to skip, so an empty record is simply
  // no heading.
  return starts_with(record, " ") && trim_end(record.substr(1)) == trim_end(text);
}

// The number of a numeric field, in any form the record writer gives it:
// fixed point ("1000.", ".5000"), exponent form with or without its letter
// (".1234E+02", "0.1234+100"), the texts NaN and Inf, or asterisks for a
// value that did not fit. Empty when the text is none of these.
std::optional<double> number(std::string_view field) {
  const std::string_view t = trim(field);
  // Has to come before the asterisk test, which all_of() would pass for an empty text, turning a
  // blank field into NaN.
  if (t.empty()) return std::nullopt;
  // An overflowed field still counts as a value, so one column of asterisks does not make the
  // whole row unreadable.
  if (std::all_of(t.begin(), t.end(), [](char c) { return c == '*'; })) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (t == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (t == "Inf" || t == "+Inf") return std::numeric_limits<double>::infinity();
  if (t == "-Inf") return -std::numeric_limits<double>::infinity();

  std::string text(t);
  // std::from_chars accepts a leading minus but no leading plus.
  if (text.front() == '+') text.erase(0, 1);
  // A three-digit exponent drops its letter: put it back before the sign.
  if (text.find_first_of("EeDd") == std::string::npos) {
    // The search starts at the second character so that the sign of the number itself is not taken
    // for that of the exponent: "-0.1234-100" becomes "-0.1234E-100".
    const std::size_t sign = text.find_first_of("+-", 1);
    if (sign != std::string::npos) text.insert(sign, 1, 'E');
  }
  // std::from_chars knows only E as the exponent letter, so "0.5D+01" has to become "0.5E+01".
  for (char& c : text) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be used up: "1.5x" is refused, and so is an exponent too large for a
  // double, which comes back as an error code.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<std::int32_t> integer(std::string_view field) {
  const std::string_view t = trim(field);
  std::int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // Nothing may be left over after the digits, so "1.5" and "****" are not labels; a value outside
  // 32 bits is refused as well.
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
  return value;
}

// The records of a file with their line numbers.
class Records {
 public:
  // The records are views into `text`, not copies, so the text must outlive this object and any
  // record taken from it. A final newline adds no empty record: "a\nb\n" gives two records, while
  // "a\n\n" gives "a" and an empty one.
  Records(std::string_view text, std::string file) : file_(std::move(file)) {
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
      if (end == std::string_view::npos) end = text.size();
      std::string_view record = text.substr(start, end - start);
      // Files are read in binary mode, so the carriage return of a CRLF line end is still there
      // and would spoil the length test of the rows.
      if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
      records_.push_back(record);
      start = next;
    }
  }

  bool done() const { return next_ >= records_.size(); }
  // Neither peek() nor take() checks the range; callers must have tested done() first.
  std::string_view peek() const { return records_[next_]; }
  std::string_view take() { return records_[next_++]; }
  std::size_t line() const { return next_ + 1; }  // of the next record

  // An error at the next record (or at the end of the file).
  [[noreturn]] void fail(const std::string& expected) const {
    // At the end there is no record to quote, so the line given is one past the last: 11 for a
    // file of 10 records.
    if (done()) {
      throw ResultFileError(file_, records_.size() + 1,
                            "expected " + expected + ", found the end of the file");
    }
    std::string found(records_[next_].substr(0, 80));
    throw ResultFileError(file_, line(), "expected " + expected + ", found \"" + found + "\"");
  }

  // Takes a heading record, which must read `text`.
  void heading(std::string_view text, const char* what) {
    // The order matters: done() guards peek(). Since fail() does not return, the cursor moves on
    // only past a heading that matched.
    if (done() || !is_heading(peek(), text)) {
      fail(std::string(what) + " \"" + std::string(trim(text)) + "\"");
    }
    ++next_;
  }

  const std::string& file() const { return file_; }

 private:
  std::string file_;
  std::vector<std::string_view> records_;
  std::size_t next_ = 0;
};

// The fields of a row: a label of width `label_width` (0 for none), then
// `count` numbers of `width` columns each. Empty when the record is not such
// a row.
std::optional<std::vector<double>> row_fields(std::string_view record, std::size_t label_width,
                                              std::size_t count, std::size_t width,
                                              std::int32_t* label) {
  // The exact length tells rows from other records and also keeps the substr() calls below in
  // range. `label` is written only when label_width is above 0, so callers without a label may
  // pass nullptr.
  if (trim_end(record).size() != label_width + count * width) return std::nullopt;
  if (label_width > 0) {
    const auto node = integer(record.substr(0, label_width));
    if (!node) return std::nullopt;
    *label = *node;
  }
  std::vector<double> values;
  values.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    // Fields are cut by column, not at blanks, because full-width values can touch: with width 11,
    // "-0.1234E+02-0.5678E+01" is two numbers.
    const auto value = number(record.substr(label_width + k * width, width));
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  return values;
}

// ---- vd.out -------------------------------------------------------------

struct SteadyFlow {
  double velocity = 0.0;
  double head_loss = 0.0;
};
using VdItem = std::variant<SteadyFlow, Listing>;

double value_after(Records& in, std::string_view prefix, const char* what) {
  // The caller must have seen that the next record exists and starts with `prefix`; a shorter
  // record would make substr() throw std::out_of_range. The record is taken after the number has
  // been read, so a failure names its line.
  const std::string_view record = in.peek();
  const auto value = number(record.substr(prefix.size()));
  if (!value) in.fail(std::string(what) + " with a number after \"" + std::string(prefix) + "\"");
  in.take();
  return *value;
}

Listing read_listing(Records& in) {
  Listing listing;
  // Noted before the time record is taken, so later errors about this listing point at its first
  // line.
  listing.line = in.line();
  listing.time = value_after(in, kTimeRecord, "a time record");
  if (in.done()) in.fail("the headings of a listing");
  // The first heading alone decides the kind of listing, and with it the remaining headings, the
  // number of columns and the meaning of the fifth value.
  listing.initial = is_heading(in.peek(), kInitialHeadings[0]);
  if (listing.initial) {
    for (std::string_view h : kInitialHeadings) in.heading(h, "the initial listing's heading");
  } else {
    if (!is_heading(in.peek(), kOrdinaryHeadings[0])) {
      in.fail("the heading of a listing (\"INITIAL STATE ... STEADY STATE\" or \"VOID SOLID "
              "WATER ALPHA\")");
    }
    for (std::string_view h : kOrdinaryHeadings) in.heading(h, "the listing's heading");
  }
  const std::size_t count = listing.initial ? kInitialValues : kOrdinaryValues;
  // A listing carries no row count: it runs until the next time record, steady-state record or end
  // of file, and anything else in between must parse as a row.
  while (!in.done() && !starts_with(in.peek(), kTimeRecord) &&
         !starts_with(in.peek(), kVelocityRecord)) {
    ListingRow row;
    const auto values = row_fields(in.peek(), kLabelWidth, count, kListingWidth, &row.node);
    if (!values) {
      in.fail(std::string(listing.initial ? "an initial listing row (I4, 6E12.4)"
                                          : "a listing row (I4, 5E12.4)") +
              ", a time record \"TIME = \" or a steady-state record");
    }
    in.take();
    const std::vector<double>& v = *values;
    row.elevation = v[0];
    row.void_ratio = v[1];
    row.solid_content = v[2];
    row.water_pressure = v[3];
    if (listing.initial) {
      row.steady_elevation = v[4];
      row.steady_void_ratio = v[5];
    } else {
      row.alpha = v[4];
    }
    listing.rows.push_back(row);
  }
  // Listings therefore have at least one row, which VdRun::steady_state() relies on when it
  // dereferences the lowest and highest row.
  if (listing.rows.empty()) in.fail("a listing row");
  return listing;
}

// Returns the listings and steady-state records as one flat list in file order. Grouping them into
// runs is left to the callers: parse_vd_out() goes by the content alone, read_run_folder() by the
// rows of "ts.out".
std::vector<VdItem> read_vd_items(std::string_view text, const std::string& file_name) {
  Records in(text, file_name);
  std::vector<VdItem> items;
  while (!in.done()) {
    const std::string_view record = in.peek();
    if (starts_with(record, kVelocityRecord)) {
      SteadyFlow flow;
      flow.velocity = value_after(in, kVelocityRecord, "the steady-state velocity record");
      // The two steady-state records form a pair: the head loss must directly follow the velocity.
      if (in.done() || !starts_with(in.peek(), kHeadLossRecord)) {
        in.fail("the steady-state head-loss record \"STEADY STATE HEAD LOSS = \"");
      }
      flow.head_loss = value_after(in, kHeadLossRecord, "the steady-state head-loss record");
      items.emplace_back(flow);
    } else if (starts_with(record, kTimeRecord)) {
      items.emplace_back(read_listing(in));
    } else {
      in.fail("a time record \"TIME = \" or a steady-state record \"STEADY STATE VELOCITY = \"");
    }
  }
  return items;
}

bool same_rows(const Listing& a, const Listing& b) {
  if (a.rows.size() != b.rows.size()) return false;
  for (std::size_t r = 0; r < a.rows.size(); ++r) {
    const ListingRow& x = a.rows[r];
    const ListingRow& y = b.rows[r];
    // Exact comparison is meant for values read from equal printed text. A NaN differs from
    // itself, so listings with a NaN elevation or void ratio do not count as alike.
    if (x.node != y.node || x.elevation != y.elevation || x.void_ratio != y.void_ratio) {
      return false;
    }
  }
  return true;
}

void add_flow(VdRun& run, const SteadyFlow& flow) {
  // A second call replaces the first values, which lets read_run_folder() keep the last of several
  // records in a row.
  run.steady_velocity = flow.velocity;
  run.steady_head_loss = flow.head_loss;
}

// ---- ts.out -------------------------------------------------------------

TsRun read_series_run(Records& in) {
  TsRun run;
  run.line = in.line();
  for (std::string_view h : kSeriesHeadings) in.heading(h, "the time-series heading");
  // The first heading line of the next run is what ends this one, so it is left in place for the
  // next call.
  while (!in.done() && !is_heading(in.peek(), kSeriesHeadings[0])) {
    const std::string_view record = in.peek();
    if (starts_with(record, kSolidsHeight)) {
      run.solids_height = value_after(in, kSolidsHeight, "the solids-height record");
    } else if (starts_with(record, kDesiccationStart)) {
      run.desiccation_start = value_after(in, kDesiccationStart, "the desiccation record");
    } else if (starts_with(record, kSelfWeightEnd)) {
      run.self_weight_end = value_after(in, kSelfWeightEnd, "the self-weight record");
    } else {
      const auto v = row_fields(record, 0, kSeriesValues, kSeriesWidth, nullptr);
      // Rows come before the solids height; once that has been read, even a well-formed row is
      // refused. The other two closing records are accepted on either side of it.
      if (!v || run.solids_height) {
        in.fail(run.solids_height
                    ? "a closing record or the heading of the next run"
                    : "a time-series row (6E11.4) or \"THE TOTAL HEIGHT OF SOIL SOLID IS \"");
      }
      in.take();
      run.rows.push_back({(*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]});
    }
  }
  return run;
}

// ---- tc.out -------------------------------------------------------------

TcRun read_crack_run(Records& in) {
  TcRun run;
  run.line = in.line();
  for (std::string_view h : kCrackHeadings) in.heading(h, "the crack records' heading");
  // A run with headings but no records is still returned, so that the number of runs can agree
  // with that of "ts.out", which read_run_folder() demands.
  while (!in.done() && !is_heading(in.peek(), kCrackHeadings[0])) {
    const auto v = row_fields(in.peek(), 0, kCrackValues, kCrackWidth, nullptr);
    if (!v) in.fail("a crack record (7F10.4, F10.7) or the heading of the next run");
    in.take();
    const std::vector<double>& f = *v;
    run.rows.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]});
  }
  return run;
}

// ---- the program's CSV tables ---------------------------------------------

std::vector<std::string_view> csv_fields(std::string_view record) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = record.find(',', start);
    // With no comma left the count is huge and substr() gives the rest of the record. Empty fields
    // are kept: "a,,b" gives three fields, "a," two and an empty record one. Quotes have no
    // special meaning.
    fields.push_back(record.substr(start, comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

// The comment lines before a table's header (the units of its columns).
void skip_comments(Records& in) {
  while (!in.done() && starts_with(in.peek(), "#")) in.take();
}

// A table's header: where each of the wanted columns is, and how many fields
// every line has.
template <std::size_t N>
std::array<std::size_t, N> csv_header(Records& in, const std::array<std::string_view, N>& wanted,
                                      std::size_t& width) {
  skip_comments(in);
  if (in.done()) in.fail("a header line naming the columns");
  const std::vector<std::string_view> names = csv_fields(trim_end(in.peek()));
  std::array<std::size_t, N> at{};
  for (std::size_t k = 0; k < N; ++k) {
    const auto it = std::find(names.begin(), names.end(), wanted[k]);
    if (it == names.end()) in.fail("a header with the column \"" + std::string(wanted[k]) + "\"");
    at[k] = static_cast<std::size_t>(it - names.begin());
  }
  width = names.size();
  in.take();
  return at;
}

std::vector<std::string_view> csv_line(Records& in, std::size_t width) {
  std::vector<std::string_view> fields = csv_fields(trim_end(in.peek()));
  // Equal width makes the positions from csv_header() valid indices into the fields. The record is
  // not taken here: the caller does that after reading its numbers, so that a bad number is
  // reported at this line.
  if (fields.size() != width) in.fail("a line of " + std::to_string(width) + " fields");
  return fields;
}

double csv_number(Records& in, std::string_view field, std::string_view column) {
  const auto value = number(field);
  if (!value) in.fail("a number in the column \"" + std::string(column) + "\"");
  return *value;
}

// ---- reading the folder ---------------------------------------------------

namespace fs = std::filesystem;

// No run's files come near this size; a larger one is no result file this
// command can draw, and is not read into memory.
constexpr std::uintmax_t kMostResultFileBytes = std::uintmax_t{4} << 30;

// The text of a result file. A folder of that name says so: it is no file of
// a run, whatever made it; nor is a FIFO, a device or a socket, refused
// without waiting for a writer that may never come.
std::string read_file(const fs::path& path) {
  case_file::BoundedText read = case_file::read_bounded_file(path, kMostResultFileBytes);
  switch (read.status) {
    case case_file::FileRead::Read:
      return std::move(read.text);
    case case_file::FileRead::Folder:
      throw ResultFileError(path.string(), 0, "is a folder, not a result file");
    case case_file::FileRead::NotRegular:
      throw ResultFileError(path.string(), 0,
                            "is not a regular file (a FIFO, a device or a socket), not a "
                            "result file");
    case case_file::FileRead::TooLarge:
      throw ResultFileError(path.string(), 0,
                            "is larger than " + case_file::size_text(kMostResultFileBytes) +
                                ", which no run writes");
    case case_file::FileRead::CannotOpen:
      throw ResultFileError(path.string(), 0, "cannot be read (is this a run folder?)");
    case case_file::FileRead::Failed:
      break;
  }
  throw ResultFileError(path.string(), 0, "cannot be read");
}

// The text of a file a folder need not hold; none when it is missing.
std::optional<std::string> read_optional_file(const fs::path& path) {
  std::error_code error;
  // symlink_status() looks at the link itself, so a link whose target is gone counts as present
  // and is reported by read_file() rather than passed over as missing.
  if (!fs::exists(fs::symlink_status(path, error))) return std::nullopt;
  return read_file(path);
}

// Times written with four significant digits in both files.
bool same_time(double a, double b) {
  // The tolerance is relative: 1234 and 1235 match (1 <= 1.235), 1234 and 1236 do not (2 > 1.236).
  // The separate equality test is needed for two equal infinities, whose difference is NaN.
  return std::fabs(a - b) <= 1e-3 * std::max(std::fabs(a), std::fabs(b)) || (a == b);
}

}  // namespace

std::vector<ProfilePoint> VdRun::steady_state() const {
  std::vector<ProfilePoint> points;
  const auto first = std::find_if(listings.begin(), listings.end(),
                                  [](const Listing& l) { return l.initial; });
  if (first == listings.end()) return points;
  const auto [low, high] = std::minmax_element(
      first->rows.begin(), first->rows.end(),
      [](const ListingRow& a, const ListingRow& b) { return a.steady_elevation < b.steady_elevation; });
  // If the steady elevations are all the same, for instance all 0, there is no profile to give and
  // the result stays empty. The negated form treats NaN in the same way.
  if (!(high->steady_elevation > low->steady_elevation)) return points;
  for (const ListingRow& row : first->rows) {
    points.push_back({row.steady_elevation, row.steady_void_ratio});
  }
  return points;
}

// A run begins with its steady-state records or with its initial listing. A
// run without output times lists its starting state twice, both listings
// initial and alike: the second one stays with the run.
std::vector<VdRun> parse_vd_out(std::string_view text, const std::string& file_name) {
  std::vector<VdRun> runs;
  for (VdItem& item : read_vd_items(text, file_name)) {
    if (const auto* flow = std::get_if<SteadyFlow>(&item)) {
      // Each steady-state record opens a run of its own, so two in succession leave the first run
      // without listings.
      runs.emplace_back();
      add_flow(runs.back(), *flow);
      continue;
    }
    Listing& listing = std::get<Listing>(item);
    if (runs.empty()) {
      if (!listing.initial) {
        throw ResultFileError(file_name, listing.line,
                              "expected the initial listing of a run (\"INITIAL STATE\") first");
      }
      runs.emplace_back();
    } else if (listing.initial) {
      const auto& previous = runs.back().listings;
      // Two initial listings with the same time and rows at the start of a run stay together; a
      // third one finds two listings there already and opens a new run. `previous` refers into
      // `runs` and must not be used after emplace_back(), which may move the elements.
      const bool repeated_start = previous.size() == 1 && previous[0].initial &&
                                  previous[0].time == listing.time &&
                                  same_rows(previous[0], listing);
      // A run opened by steady-state records has no listings yet, and the initial listing joins it
      // instead of opening another.
      if (!previous.empty() && !repeated_start) runs.emplace_back();
    } else if (runs.back().listings.empty()) {
      throw ResultFileError(file_name, listing.line,
                            "expected the initial listing of a run (\"INITIAL STATE\") after "
                            "the steady-state records");
    }
    runs.back().listings.push_back(std::move(listing));
  }
  return runs;
}

std::vector<TsRun> parse_ts_out(std::string_view text, const std::string& file_name) {
  Records in(text, file_name);
  // The loop ends because each call either takes the headings of a run or throws.
  std::vector<TsRun> runs;
  while (!in.done()) runs.push_back(read_series_run(in));
  return runs;
}

std::vector<TcRun> parse_tc_out(std::string_view text, const std::string& file_name) {
  Records in(text, file_name);
  std::vector<TcRun> runs;
  while (!in.done()) runs.push_back(read_crack_run(in));
  return runs;
}

std::vector<PlacedHeight> parse_schedule_csv(std::string_view text, const std::string& file_name) {
  Records in(text, file_name);
  skip_comments(in);
  if (in.done() || trim_end(in.peek()) != kScheduleHeader) {
    in.fail("the header \"" + std::string(kScheduleHeader) + "\"");
  }
  in.take();
  std::vector<PlacedHeight> corners;
  while (!in.done()) {
    const std::string_view record = in.peek();
    const std::size_t comma = record.find(',');
    const auto time = number(record.substr(0, comma));
    const auto height =
        comma == std::string_view::npos ? std::nullopt : number(record.substr(comma + 1));
    if (!time || !height || !std::isfinite(*time) || !std::isfinite(*height)) {
      in.fail("a line of two finite numbers, time and placed height");
    }
    in.take();
    corners.push_back({*time, *height});
  }
  return corners;
}

std::vector<SettlementPoint> parse_history_csv(std::string_view text, const std::string& file_name) {
  Records in(text, file_name);
  static constexpr std::array<std::string_view, 2> kColumns{"time", "height"};
  std::size_t width = 0;
  const auto at = csv_header(in, kColumns, width);
  std::vector<SettlementPoint> points;
  while (!in.done()) {
    const std::vector<std::string_view> f = csv_line(in, width);
    const double time = csv_number(in, f[at[0]], kColumns[0]);
    const double height = csv_number(in, f[at[1]], kColumns[1]);
    // The program writes the top after a step it accepted: always a number.
    if (!std::isfinite(time) || !std::isfinite(height)) {
      in.fail("a finite time and height (a step's top is never anything else)");
    }
    points.push_back({time, height});
    in.take();
  }
  return points;
}

std::vector<ExcessProfile> parse_profiles_csv(std::string_view text, const std::string& file_name) {
  Records in(text, file_name);
  static constexpr std::array<std::string_view, 4> kColumns{"time", "node", "elevation",
                                                            "excess_pore_pressure"};
  std::vector<ExcessProfile> profiles;
  // The table of an earlier version of the program, which gave the void
  // ratios only.
  skip_comments(in);
  if (!in.done()) {
    const std::vector<std::string_view> names = csv_fields(trim_end(in.peek()));
    if (std::find(names.begin(), names.end(), kColumns[3]) == names.end()) return profiles;
  }
  std::size_t width = 0;
  const auto at = csv_header(in, kColumns, width);
  // Every run lists at least its starting state.
  if (in.done()) in.fail("the rows of the listings after the header");
  std::int32_t last_label = 0;
  bool complete = true;  // every row of the last listing has its excess pore pressure
  const auto close_listing = [&] {
    if (!profiles.empty() && !complete) profiles.back().excess_pore_pressure.clear();
  };
  while (!in.done()) {
    const std::vector<std::string_view> f = csv_line(in, width);
    // Earlier versions listed the steady state here, timed "steady"; it has
    // no excess pore pressures.
    if (trim(f[at[0]]) == "steady") {
      in.take();
      continue;
    }
    const double time = csv_number(in, f[at[0]], kColumns[0]);
    const auto label = integer(f[at[1]]);
    if (!label) in.fail("a node label in the column \"node\"");
    if (profiles.empty() || !(time == profiles.back().time) || *label >= last_label) {
      close_listing();
      profiles.push_back({time, {}, {}});
      complete = true;
    }
    ExcessProfile& p = profiles.back();
    p.elevation.push_back(csv_number(in, f[at[2]], kColumns[2]));
    if (trim(f[at[3]]).empty()) {
      complete = false;
    } else {
      p.excess_pore_pressure.push_back(csv_number(in, f[at[3]], kColumns[3]));
    }
    last_label = *label;
    in.take();
  }
  close_listing();
  return profiles;
}

// The two files are paired output by output: every row of "ts.out" has its
// listing in "vd.out", in the same order, so the runs of "ts.out" (whose
// headings mark them without doubt) say where each run of "vd.out" ends.
std::vector<RunRecords> read_run_folder(const fs::path& directory) {
  const std::string vd_name = (directory / "vd.out").string();
  const std::string ts_name = (directory / "ts.out").string();
  // The file's text is a temporary that lasts until the end of this statement; that is enough
  // because the items hold numbers and no views into it.
  std::vector<VdItem> items = read_vd_items(read_file(directory / "vd.out"), vd_name);
  std::vector<TsRun> series = parse_ts_out(read_file(directory / "ts.out"), ts_name);

  const std::string tc_name = (directory / "tc.out").string();
  std::vector<TcRun> cracks;
  if (const auto text = read_optional_file(directory / "tc.out")) {
    cracks = parse_tc_out(*text, tc_name);
    // Equal counts are what allow cracks[r] to be used with the index of the time series below.
    if (cracks.size() != series.size()) {
      throw ResultFileError(tc_name, 0,
                            "holds " + std::to_string(cracks.size()) + " runs and " + ts_name +
                                " " + std::to_string(series.size()) +
                                ": they are not the files of the same runs");
    }
  }

  std::vector<RunRecords> runs;
  std::size_t next = 0;
  for (std::size_t r = 0; r < series.size(); ++r) {
    TsRun& ts = series[r];
    // The index r still counts the skipped run, so the crack records stay aligned. Its
    // steady-state records remain in `items` and are passed over by the loop below when the next
    // run is read.
    if (ts.rows.empty()) continue;  // stopped before its first output
    RunRecords run;
    if (!cracks.empty()) run.cracks = std::move(cracks[r].rows);
    // Steady-state records of runs that stopped before an output come first;
    // the last ones belong to this run.
    while (next < items.size() && std::holds_alternative<SteadyFlow>(items[next])) {
      add_flow(run.profiles, std::get<SteadyFlow>(items[next]));
      ++next;
    }
    // Row k and item `next` advance together, and `next` carries over to the following run.
    for (std::size_t k = 0; k < ts.rows.size(); ++k, ++next) {
      const std::string where = "the run of " + ts_name + " line " + std::to_string(ts.line) +
                                " has " + std::to_string(ts.rows.size()) + " rows";
      if (next >= items.size()) {
        throw ResultFileError(vd_name, 0, "ends before the listing of every output: " + where);
      }
      const Listing* listing = std::get_if<Listing>(&items[next]);
      if (listing == nullptr) {
        throw ResultFileError(vd_name, 0,
                              "holds steady-state records between two listings of a run: " + where);
      }
      // Only a run without output times lists its start again at its end.
      const bool in_place = k == 0 ? listing->initial
                                   : !listing->initial ||
                                         listing->time == run.profiles.listings[0].time;
      if (!in_place || !same_time(listing->time, ts.rows[k].time)) {
        throw ResultFileError(vd_name, listing->line,
                              "this listing does not match row " + std::to_string(k + 1) +
                                  " of the run of " + ts_name + " line " + std::to_string(ts.line));
      }
      run.profiles.listings.push_back(*listing);
    }
    // Moved only now, because the loop and its messages still read the rows and line of `ts`.
    run.series = std::move(ts);
    runs.push_back(std::move(run));
  }
  // Items left over once the rows are used up mean that the two files do not belong together. A
  // leftover steady-state record has no line of its own, hence the 0.
  if (next < items.size()) {
    const auto* listing = std::get_if<Listing>(&items[next]);
    throw ResultFileError(vd_name, listing != nullptr ? listing->line : 0,
                          "holds more listings than " + ts_name + " has rows");
  }
  // back() on an empty vector is undefined, so the tables below are read only if there is a run to
  // hold them.
  if (runs.empty()) return runs;
  // The three CSV tables go to the last run alone; earlier runs are returned without them. `runs`
  // does not grow after this point, so the reference stays valid.
  RunRecords& last = runs.back();
  const fs::path schedule = directory / "schedule.csv";
  if (const auto text = read_optional_file(schedule)) {
    last.schedule = parse_schedule_csv(*text, schedule.string());
  }
  const fs::path history = directory / "history.csv";
  if (const auto text = read_optional_file(history)) {
    last.settlement = parse_history_csv(*text, history.string());
  }
  const fs::path profiles = directory / "profiles.csv";
  if (const auto text = read_optional_file(profiles)) {
    last.excess = parse_profiles_csv(*text, profiles.string());
    // A table without pressures gives no profiles and is accepted; otherwise there must be one
    // profile per output, so 5 rows in the time series need 5 profiles.
    if (!last.excess.empty() && last.excess.size() != last.series.rows.size()) {
      throw ResultFileError(profiles.string(), 0,
                            "holds " + std::to_string(last.excess.size()) +
                                " listings and the last run of " + ts_name + " " +
                                std::to_string(last.series.rows.size()) +
                                " rows: they are not the files of the same run");
    }
  }
  return runs;
}

}  // namespace slurox::cli
