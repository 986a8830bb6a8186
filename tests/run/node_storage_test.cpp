// A session's node arrays are sized from the cases it runs: a column holds
// the nodes of its set-up, and one whose flux boundary is refined past them
// grows its arrays where a step starts, to twice what they held at least and
// to the node capacity at most; the arrays only grow from run to run. Sized
// so, a session writes what one with the node capacity from the start writes
// (the legacy entry's), byte for byte, whatever order its cases come in.

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "base/node_storage.h"
#include "run/session_state.h"
#include "run_fixture.h"

namespace slurox::test {
namespace {

struct Sized {
  const char* what;
  RunInputs in;
  std::size_t nodes;  // what the session holds after the run, from an empty one
  bool refined = false;  // the run refines its column past the nodes of its set-up
};

TEST(NodeStorage, GrowsBeforeARefinementToTwiceWhatItHeldUpToTheCapacity) {
  struct Growth {
    std::size_t held, needed, grown;
  };
  const std::size_t capacity = kNodeCapacity;
  const Growth table[] = {
      {502, 502, 502},                      // room enough
      {502, 503, 1004},                     // one node more doubles it
      {502, 1500, 1500},                    // more than twice: what is needed
      {16000, 17000, capacity},             // twice would pass the capacity
      {1004, capacity, capacity},           // a refinement to the capacity has room
      {capacity, capacity, capacity},
      {502, capacity + 1, 502},             // refused by the refinement: no growth
  };
  for (const Growth& g : table) {
    EXPECT_EQ(storage_for_refinement(g.held, g.needed), g.grown) << g.held << " " << g.needed;
  }
}

TEST(NodeStorage, IsSizedFromTheCaseAndGivesTheFilesOfTheFullCapacity) {
  // A profile of 900 points, more than the base grid.
  std::vector<double> z(900), e(900);
  for (std::size_t i = 0; i < z.size(); ++i) {
    z[i] = 0.01 * static_cast<double>(i);
    e[i] = 7.0 - 0.003 * static_cast<double>(i);
  }
  RunInputs pervious = slurry_inputs();
  pervious.bottom_code = 3;
  set_output_times(pervious, {10.0, 100.0});
  RunInputs head = pervious;
  head.bottom_code = 2;
  head.HB = 2.0;
  RunInputs continued = pervious;
  continued.continue_code = 1;
  continued.ND = 900;
  continued.given_ZNODE = z;
  continued.given_ERATIO = e;
  RunInputs impervious = slurry_inputs();
  set_output_times(impervious, {10.0});
  RunInputs refined = slurry_inputs();
  refined.ME = 5.0;  // the base is refined before it reaches ME
  set_output_times(refined, {10.0});
  RunInputs evaporating = quick_inputs();
  evaporating.top_code = 1;
  evaporating.VT = 3.0e-3;
  set_output_times(evaporating, {1.0});
  RunInputs drying = evaporating;  // refined at the top to 594 nodes, then at ME there
  drying.VT = 0.04;
  RunInputs low_minimum = refined;  // one node more than the set-up's
  low_minimum.ME = 5.2;
  const std::size_t base = kBaseNodes + 1;  // and the elevation above the top
  const std::size_t capacity = kNodeCapacity;
  const std::vector<Sized> runs = {
      {"a pervious base", pervious, base},
      {"a pressure head at the base", head, base},
      {"a continued profile of 900 points", continued, 900},
      {"an impervious base, which may be refined", impervious, base},
      {"a refined base", refined, base},
      {"an evaporating top", evaporating, base},
      {"a base refined past the set-up's nodes", low_minimum, 2 * base, true},
      {"a top refined far past them", drying, 2 * base, true},
  };

  // One by one, each in a session of its own.
  for (const Sized& r : runs) {
    SCOPED_TRACE(r.what);
    CaseRun run;
    Session& session = run.session();
    RunInputs in = r.in;
    run.run(in);
    EXPECT_EQ(run_control::node_storage(session), r.nodes);
    const auto reached = static_cast<std::size_t>(run_control::nodes_reached(session));
    EXPECT_EQ(reached > base, r.refined) << reached << " nodes";
    EXPECT_GE(run_control::node_storage(session), reached);
    if (!r.refined) continue;
    // Storage grown during the run gives the files of storage of full
    // capacity from its start.
    CaseRun full;
    run_control::grow_node_storage(full.session(), capacity);
    RunInputs same = r.in;
    full.run(same);
    for (const char* name : kRunFiles) EXPECT_TRUE(run.file(name) == full.file(name)) << name;
    EXPECT_TRUE(run.console() == full.console());
    EXPECT_EQ(run.arrays.RVOID, full.arrays.RVOID);
  }

  // All in one session, small cases first and last: the arrays grow and are
  // kept, and the files are those of a session of full capacity.
  CaseRun sized;
  CaseRun full;
  run_control::grow_node_storage(full.session(), capacity);
  for (std::size_t k : {0U, 7U, 3U, 6U, 1U, 2U, 4U, 0U, 5U, 2U}) {
    RunInputs a = runs[k].in;
    RunInputs b = runs[k].in;
    sized.run(a);
    full.run(b);
  }
  // The base refined past the set-up's nodes, run second, doubles the
  // storage, which then holds every other case.
  EXPECT_EQ(run_control::node_storage(sized.session()), 2 * base);
  for (const char* name : kRunFiles) EXPECT_TRUE(sized.file(name) == full.file(name)) << name;
  EXPECT_TRUE(sized.console() == full.console());
  EXPECT_EQ(sized.arrays.RVOID, full.arrays.RVOID);
}

}  // namespace
}  // namespace slurox::test
