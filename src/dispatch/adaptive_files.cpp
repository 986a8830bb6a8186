#include "dispatch/adaptive_files.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <ostream>
#include <vector>

#include "dispatch/adaptive_result.h"
#include "output/conpro.h"
#include "output/listing.h"
#include "output/record_writer.h"
#include "run/session_files.h"

namespace slurox::case_file {
namespace {

using output::write_free;

// The headings the legacy run's set-up writes.
void write_headings(run_control::SessionFiles& files) {
  write_free(files.ts, {"                        AVERAGE   CUMULATED  CUMULATED"});
  write_free(files.ts,
             {"              SOIL        DRY      OUTFLOW    OUTFLOW          CRUST\t"});
  write_free(files.ts,
             {"  -TIME-    -HEIGHT-   -DENSITY-    -TOP-     -BOTTOM-      -THINKNESS-"});
  write_free(files.tc, {"              CRACK     SOIL     TOTAL     CRACK",
                        "     FLUID SIDE-WALL SIMULATED"});
  write_free(files.tc, {"   -TIME-    -DEPTH-  -HEIGHT-",
                        "  -VOLUME-  -VOLUME-  -VOLUME- -LOSS-  -RATE-"});
}

// The node index of the legacy listing that shows a row: label L is node
// 10 (L - 1) + 1, so that the listing writer's every tenth node from the top
// is every row.
std::size_t node_of(std::int32_t label) { return static_cast<std::size_t>(10 * (label - 1)); }

// One listing's columns as the listing writer reads them, node 1 first.
struct ListingColumns {
  std::int32_t NLIST = 0;
  std::vector<double> ZLIST, EVOID, SOLIDC, PWATER, ALPHAN, ZSS, ESS;

  explicit ListingColumns(const Profile& listed) {
    const auto rows = static_cast<std::int32_t>(listed.node.size());
    NLIST = 10 * (rows - 1) + 1;
    const auto n = static_cast<std::size_t>(NLIST);
    for (auto* column : {&ZLIST, &EVOID, &SOLIDC, &PWATER, &ZSS, &ESS}) column->assign(n, 0.0);
    ALPHAN.assign(n, 1.0);
    for (std::size_t t = 0; t < listed.node.size(); ++t) {
      const std::size_t i = node_of(listed.node[t]);
      ZLIST[i] = listed.elevation[t];
      EVOID[i] = listed.void_ratio[t];
      SOLIDC[i] = listed.solid_content[t];
      PWATER[i] = listed.pore_pressure[t];
    }
  }

  // The crust's share of the plan area at the listed faces of p.
  void add_area_shares(const adaptive::Profile& p) {
    const auto rows = static_cast<std::int32_t>((NLIST - 1) / 10 + 1);
    const auto cells = static_cast<std::int32_t>(p.void_ratio.size());
    for (std::int32_t row = 0; row < rows; ++row) {
      const auto face = static_cast<std::size_t>(listed_face(row, rows, cells));
      ALPHAN[node_of(row + 1)] = p.faces.area_share[face];
    }
  }

  // The steady state beside the starting column: the same share of its faces.
  void add_steady_state(const adaptive::Profile& steady) {
    const auto rows = static_cast<std::int32_t>((NLIST - 1) / 10 + 1);
    const auto cells = static_cast<std::int32_t>(steady.void_ratio.size());
    for (std::int32_t row = 0; row < rows; ++row) {
      const auto face = static_cast<std::size_t>(listed_face(row, rows, cells));
      ZSS[node_of(row + 1)] = steady.faces.elevation[face];
      ESS[node_of(row + 1)] = steady.faces.void_ratio[face];
    }
  }
};

// Dry weight of the solids per unit volume of the column.
double dry_density(const adaptive::Profile& p, const Material& m, double unit_weight) {
  double solids = 0.0;
  for (double dz : p.solids) solids += dz;
  const double thickness = p.height - p.faces.elevation.front();
  if (!(thickness > 0.0)) return 0.0;
  if (!p.specific_gravity.empty()) {
    // Several soils: each cell's solids of its own specific gravity.
    double weight = 0.0;
    for (std::size_t i = 0; i < p.solids.size(); ++i) weight += p.specific_gravity[i] * p.solids[i];
    return unit_weight * weight / thickness;
  }
  return m.GS * m.GW * solids / thickness;
}

// The records of "tc.out", eight figures each: time, crack depth, height,
// soil volume (the thickness less the cracks), crack volume, fluid volume
// (the water the soil has lost: the starting thickness less the soil volume;
// the final record: the water evaporated), the water lost otherwise than by
// evaporation (a surplus drained off the surface) and the rate at which the
// soil has lost water (an output record: since the start; a record of a
// deepening crust and the final one: since the surface cracked, or since the
// start without a crack; 0 over no time).
constexpr output::FieldList kCrackRecord{"(7F10.4,F10.7)"};

class CrackRecords {
 public:
  CrackRecords(const Case& c, const adaptive::Solution& s, std::ostream& tc)
      : s_(s), tc_(tc) {
    base_ = c.continued() ? c.profile.front().elevation : 0.0;
    start_ = c.times.start;
    starting_thickness_ = (c.continued() ? c.profile.back().elevation : c.layer.H0) - base_;
    if (c.has_materials()) {
      // A deposit starts as its layers, or as the cells it is continued from.
      starting_thickness_ = 0.0;
      for (const DepositLayer& layer : c.deposit) starting_thickness_ += layer.height;
      for (const DepositCell& cell : c.deposit_cells) {
        starting_thickness_ += (1.0 + cell.void_ratio) * cell.solids;
      }
    }
  }

  // Every record up to and with the output p.
  void up_to(const adaptive::Profile& p, bool initial) {
    deepened_until(p.time);
    if (initial || !(p.crack_depth > 0.0)) return;
    const double soil = p.height - base_ - p.crack_volume;
    write(p.time, p.crack_depth, p.height, soil, p.crack_volume,
          starting_thickness_ - soil, p.evaporated, false);
  }

  void final_record() {
    deepened_until(INFINITY);
    const adaptive::Summary& m = s_.summary;
    const double depth = s_.history.empty() ? 0.0 : s_.history.back().crack_depth;
    const double soil = m.final_height - base_ - m.crack_volume;
    write(m.final_time, depth, m.final_height, soil, m.crack_volume, m.evaporated, m.evaporated,
          true);
  }

 private:
  void deepened_until(double time) {
    for (; next_row_ < s_.history.size() && s_.history[next_row_].time <= time; ++next_row_) {
      const adaptive::HistoryRow& h = s_.history[next_row_];
      if (!h.crack_deepened) continue;
      const double soil = h.height - base_ - h.crack_volume;
      write(h.time, h.crack_depth, h.height, soil, h.crack_volume, starting_thickness_ - soil,
            h.evaporated, true);
    }
  }

  void write(double time, double depth, double top, double soil, double cracks, double fluid,
             double evaporated, bool since_crack) {
    const adaptive::Summary& m = s_.summary;
    const bool cracked = since_crack && m.crack_time && time >= *m.crack_time;
    const double from = cracked ? *m.crack_time : start_;
    const double lost = (cracked ? m.height_at_crack - base_ : starting_thickness_) - soil;
    const double rate = time > from ? lost / (time - from) : 0.0;
    output::write_record(tc_, kCrackRecord,
                         {time, depth, top, soil, cracks, fluid,
                          starting_thickness_ - soil - evaporated, rate});
  }

  const adaptive::Solution& s_;
  std::ostream& tc_;
  double base_ = 0.0, start_ = 0.0, starting_thickness_ = 0.0;
  std::size_t next_row_ = 0;
};

}  // namespace

void open_adaptive_files(run_control::SessionFiles& files, std::ostream& console) {
  run_control::open_once(files, files.input, "input", console);
  run_control::open_once(files, files.vd, "vd.out", console);
  run_control::open_once(files, files.heights, "heights.out", console);
  run_control::open_once(files, files.voids, "voids.out", console);
  run_control::open_once(files, files.ts, "ts.out", console);
  run_control::open_once(files, files.tc, "tc.out", console);
}

void write_adaptive_files(run_control::SessionFiles& files, std::ostream& console, const Case& c,
                          const adaptive::Solution& s, const Result& r) {
  write_headings(files);
  const output::PostproSinks sinks{console, files.vd, files.ts};
  output::ListingCounters counters;
  const output::HostResultArrays no_host{};
  std::optional<ListingColumns> last;
  std::optional<CrackRecords> cracks;
  if (c.has_desiccation()) cracks.emplace(c, s, files.tc);
  for (std::size_t k = 0; k < r.outputs.size(); ++k) {
    const adaptive::Profile& p = s.outputs[k];
    if (cracks) cracks->up_to(p, k == 0);
    ListingColumns columns(listed_profile(p, c.material, true));
    if (p.crack_volume > 0.0) columns.add_area_shares(p);
    output::ListedColumn listed;
    listed.time = p.time;
    listed.initial = k == 0;
    if (listed.initial && s.steady_state) columns.add_steady_state(*s.steady_state);
    if (!listed.initial && s.steady_state) {
      const double steady = s.steady_state->height;
      listed.height_difference = (p.height - steady) / steady * 100.0;
    }
    listed.NLIST = columns.NLIST;
    listed.ZLIST = columns.ZLIST;
    listed.EVOID = columns.EVOID;
    listed.SOLIDC = columns.SOLIDC;
    listed.PWATER = columns.PWATER;
    listed.ALPHAN = columns.ALPHAN;
    listed.ZSS = columns.ZSS;
    listed.ESS = columns.ESS;
    listed.top = p.height;
    listed.DRYDEN = dry_density(p, c.material, c.water_unit_weight.value_or(c.material.GW));
    listed.QTOP = p.top_outflow;
    listed.QBOT = 0.0 - p.bottom_outflow;  // upward positive: water leaving is negative
    listed.CRUSTH = 0.0;
    output::write_listing(listed, sinks, counters, no_host);
    last = std::move(columns);
  }
  if (r.summary.status != 0) write_free(console, {std::string_view(r.message)});
  // A numerical failure ends the files where the run stopped.
  if (r.summary.ending == RunEnding::Stopped || !last) return;
  output::conpro(files.input, last->ZLIST, last->EVOID, r.summary.final_time, 1.0, last->NLIST,
                 1.0);
  if (cracks) cracks->final_record();
  write_free(files.ts, {"THE TOTAL HEIGHT OF SOIL SOLID IS ", r.summary.solids_height});
}

}  // namespace slurox::case_file
