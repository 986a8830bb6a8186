/*
 * Doubles are gathered into vectors and compared by their bytes, while codes, counts and text use
 * plain equality. Comparing two Results goes down through their profiles, and both levels rest on
 * the same bitwise check. Most mismatches are recorded and the comparison goes on, but differing
 * list sizes or a value present on one side only end the function that finds them, since what
 * follows would index or dereference what is not there.
 */
#pragma once
// Bitwise comparison of two Results, field by field, for the tests of the
// library: a run with files and one without must agree to the last bit.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "slurox/result.hpp"

namespace slurox::test {

// Bitwise equality of two sequences of doubles (NaN equal to itself).
template <class A, class B>
::testing::AssertionResult same_bits(const A& a, const B& b) {
  // Must come first: the loop is bounded by a alone and would read past the end of a shorter b.
  if (a.size() != b.size()) {
    return ::testing::AssertionFailure() << a.size() << " entries against " << b.size();
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double x = a[i];
    const double y = b[i];
    // Stricter than ==, which takes 0.0 and -0.0 as equal; their sign bits differ, so here they
    // fail.
    if (std::memcmp(&x, &y, sizeof x) != 0) {
      return ::testing::AssertionFailure() << "entry " << i << ": " << x << " against " << y;
    }
  }
  return ::testing::AssertionSuccess();
}

inline void expect_same_profile(const Profile& a, const Profile& b) {
  EXPECT_TRUE(same_bits(std::vector<double>{a.time}, std::vector<double>{b.time}));
  EXPECT_EQ(a.node, b.node);
  EXPECT_TRUE(same_bits(a.elevation, b.elevation));
  EXPECT_TRUE(same_bits(a.void_ratio, b.void_ratio));
  EXPECT_TRUE(same_bits(a.solid_content, b.solid_content));
  EXPECT_TRUE(same_bits(a.effective_stress, b.effective_stress));
  EXPECT_TRUE(same_bits(a.pore_pressure, b.pore_pressure));
  EXPECT_TRUE(same_bits(a.excess_pore_pressure, b.excess_pore_pressure));
  // Returns from this function only, so a caller looping over outputs still compares the next one.
  ASSERT_EQ(a.height_error.has_value(), b.height_error.has_value());
  if (a.height_error) {
    EXPECT_TRUE(same_bits(std::vector<double>{*a.height_error}, std::vector<double>{*b.height_error}));
  }
}

inline void expect_same_result(const Result& a, const Result& b) {
  const Summary& s = a.summary;
  const Summary& t = b.summary;
  EXPECT_EQ(s.ending, t.ending);
  EXPECT_EQ(s.status, t.status);
  EXPECT_EQ(s.steps, t.steps);
  EXPECT_EQ(s.solves, t.solves);
  // An absent steady-state height enters as -1.0: absent against 2.5 fails at entry 5.
  EXPECT_TRUE(same_bits(
      std::vector<double>{s.final_time, s.final_height, s.solids_height, s.top_outflow,
                          s.bottom_outflow, s.steady_state_height.value_or(-1.0)},
      std::vector<double>{t.final_time, t.final_height, t.solids_height, t.top_outflow,
                          t.bottom_outflow, t.steady_state_height.value_or(-1.0)}));
  EXPECT_EQ(a.message, b.message);
  // A differing count ends the whole comparison here, leaving the history, final column and
  // rewritten inputs unchecked.
  ASSERT_EQ(a.outputs.size(), b.outputs.size());
  for (std::size_t k = 0; k < a.outputs.size(); ++k) {
    SCOPED_TRACE("output " + std::to_string(k));
    expect_same_profile(a.outputs[k], b.outputs[k]);
  }
  ASSERT_EQ(a.steady_state.has_value(), b.steady_state.has_value());
  if (a.steady_state) expect_same_profile(*a.steady_state, *b.steady_state);
  ASSERT_EQ(a.history.size(), b.history.size());
  for (std::size_t k = 0; k < a.history.size(); ++k) {
    const HistoryRow& x = a.history[k];
    const HistoryRow& y = b.history[k];
    EXPECT_EQ(x.step, y.step);
    EXPECT_EQ(x.iterations, y.iterations);
    // All five go in one check, which reports only the first that differs: entry 0 is the time,
    // entry 4 the time step.
    EXPECT_TRUE(same_bits(
        std::vector<double>{x.time, x.height, x.top_outflow, x.bottom_outflow, x.time_step},
        std::vector<double>{y.time, y.height, y.top_outflow, y.bottom_outflow, y.time_step}))
        << "step " << k + 1;
  }
  EXPECT_TRUE(same_bits(a.final_column.elevation, b.final_column.elevation));
  EXPECT_TRUE(same_bits(a.final_column.void_ratio, b.final_column.void_ratio));
  EXPECT_EQ(a.rewritten.top_code, b.rewritten.top_code);
  EXPECT_EQ(a.rewritten.bottom_code, b.rewritten.bottom_code);
  EXPECT_EQ(a.rewritten.desiccation_code, b.rewritten.desiccation_code);
  EXPECT_TRUE(same_bits(std::vector<double>{a.rewritten.H0}, std::vector<double>{b.rewritten.H0}));
  EXPECT_TRUE(same_bits(a.rewritten.output_times_reached, b.rewritten.output_times_reached));
}

}  // namespace slurox::test
