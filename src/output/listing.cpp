/*
 * Turns an already computed column into text records and host array entries. write_listing heads
 * the profile with the time, lets initial_listing or ordinary_listing print the rows, then writes
 * the console time and the time-series row. Both listings store their rows through store_rows,
 * under the column number held in counters that the caller keeps between calls. The initial
 * listing has to come first, because it sets that number to 1; write_listing moves it on only
 * after the time and the height have gone into the same column.
 */
#include "output/listing.h"

#include <cstddef>
#include <ostream>

#include "base/one_based.h"
#include "output/record_writer.h"

namespace slurox::output {
namespace {

// G15.4 keeps four significant digits: 250 prints as 250.0, while a time that rounds to 10000 or
// more takes the exponent form.
constexpr FieldList kTimeRecord{"('TIME = ',G15.4)"};
// One integer and six reals, matching the seven values of a row. A surplus value would start a
// second record from the first field again.
constexpr FieldList kInitialRow{"(I4,6E12.4)"};
constexpr FieldList kOrdinaryRow{"(I4,5E12.4)"};
constexpr FieldList kTimeSeriesRow{"(6E11.4)"};
constexpr FieldList kHeightDifference{
    "('THE DIFFERENCE OF FINAL SAMPLE HEIGHT BETWEEN THE          STEADY STATE AND CURRENT "
    "STATE IS',F10.2,' %')"};

constexpr const char* kInitialHeading1 =
    "                 INITIAL STATE                         STEADY STATE";
constexpr const char* kInitialHeading2 =
    "                     VOID       SOLID      WATER                    VOID";
constexpr const char* kInitialHeading3a = "-NODE--ELEVATION-   -RATIO-   -CONTENT-  -PRESSURE-";
constexpr const char* kInitialHeading3b = "  -ELEVATION-   -RATIO-";
constexpr const char* kOrdinaryHeading1 =
    "                    VOID        SOLID      WATER        ALPHA";
constexpr const char* kOrdinaryHeading2a = "-NODE--ELEVATION-  -RATIO-    -CONTENT-  -PRESSURE-";
constexpr const char* kOrdinaryHeading2b = "    -VALUES-";
constexpr const char* kSteadyStateAvailable = "-FINAL STEADY STATE INFORMATION IS AVAILABLE-";

// The host's storage ends where its extents end: an entry past them is
// dropped rather than written over the host's memory.
void store(std::span<double> host, std::int64_t entry, double value) {
  // The lower bound matters too: with KOUT still 0, row 51 gives entry 0, which is dropped.
  if (entry >= 1 && entry <= static_cast<std::int64_t>(host.size())) {
    host[static_cast<std::size_t>(entry - 1)] = value;
  }
}

// Row KROW of column KOUT of a host matrix; a row past the 51st would land in
// the next column, so it is not stored.
void store_row(std::span<double> host, std::int32_t KOUT, std::int32_t KROW, double value) {
  if (KROW > kResultRows) return;
  // Column 2, row 3 is entry 51 + 3 = 54. The cast comes before the product, so the product is
  // formed in 64 bits.
  store(host, static_cast<std::int64_t>(KOUT - 1) * kResultRows + KROW, value);
}

void store_rows(const HostResultArrays& host, const ListingCounters& c, std::int32_t label,
                double elevation, double void_ratio) {
  store_row(host.RNODE, c.KOUT, c.KROW, static_cast<double>(label));
  store_row(host.RELEV, c.KOUT, c.KROW, elevation);
  store_row(host.RVOID, c.KOUT, c.KROW, void_ratio);
}

// Holds only the arrays that both listings read. ALPHAN, ZSS and ESS are viewed inside the one
// listing that prints them, so the other never touches them.
struct Columns {
  OneBased<const double> ZLIST, EVOID, SOLIDC, PWATER;

  explicit Columns(const ListedColumn& l)
      : ZLIST(l.ZLIST), EVOID(l.EVOID), SOLIDC(l.SOLIDC), PWATER(l.PWATER) {}
};

void initial_listing(const ListedColumn& l, std::ostream& vd, ListingCounters& c,
                     const HostResultArrays& host) {
  const Columns col(l);
  const OneBased ZSS(l.ZSS);
  const OneBased ESS(l.ESS);
  c.KOUT = 1;
  write_free(vd, {kInitialHeading1});
  write_free(vd, {kInitialHeading2});
  // write_free puts no blank between two texts, so both parts join into one heading line above the
  // columns.
  write_free(vd, {kInitialHeading3a, kInitialHeading3b});
  c.KROW = 0;
  for (std::int32_t i = l.NLIST; i >= 1; i -= 10) {
    const std::int32_t label = listing_label(i);
    write_record(vd, kInitialRow,
                 {label, col.ZLIST(i), col.EVOID(i), col.SOLIDC(i), col.PWATER(i), ZSS(i),
                  ESS(i)});
    // Raised before the row is stored, because host rows count from 1: the top node lands in row
    // 1.
    ++c.KROW;
    store_rows(host, c, label, col.ZLIST(i), col.EVOID(i));
  }
}

void ordinary_listing(const ListedColumn& l, const PostproSinks& sinks, ListingCounters& c,
                      const HostResultArrays& host) {
  const Columns col(l);
  const OneBased ALPHAN(l.ALPHAN);
  if (l.height_difference) {
    write_record(sinks.console, kHeightDifference, {*l.height_difference});
    write_free(sinks.console, {kSteadyStateAvailable});
  }
  write_free(sinks.vd_out, {kOrdinaryHeading1});
  write_free(sinks.vd_out, {kOrdinaryHeading2a, kOrdinaryHeading2b});
  c.KROW = 0;
  for (std::int32_t i = l.NLIST; i >= 1; i -= 10) {
    const std::int32_t label = listing_label(i);
    write_record(sinks.vd_out, kOrdinaryRow,
                 {label, col.ZLIST(i), col.EVOID(i), col.SOLIDC(i), col.PWATER(i), ALPHAN(i)});
    ++c.KROW;
    store_rows(host, c, label, col.ZLIST(i), col.EVOID(i));
  }
}

}  // namespace

void write_listing(const ListedColumn& listed, const PostproSinks& sinks,
                   ListingCounters& counters, const HostResultArrays& host) {
  write_record(sinks.vd_out, kTimeRecord, {listed.time});
  if (listed.initial) {
    initial_listing(listed, sinks.vd_out, counters, host);
  } else {
    ordinary_listing(listed, sinks, counters, host);
  }

  write_record(sinks.console, kTimeRecord, {listed.time});
  write_free(sinks.console, {"  "});

  write_record(sinks.ts_out, kTimeSeriesRow,
               {listed.time, listed.top, listed.DRYDEN, listed.QTOP, listed.QBOT, listed.CRUSTH});

  store(host.RTIME, counters.KOUT, listed.time);
  store(host.RHEIGHT, counters.KOUT, listed.top);
  // Last, so that the profile, the time and the height of one call share a column.
  counters.KOUT = counters.KOUT + 1;
}

}  // namespace slurox::output
