#pragma once
// The time integration of a column model: CVODE's variable-order,
// variable-step BDF method with Newton iterations on the analytic tridiagonal
// Jacobian (CVODE's band matrix, factored by tridiagonal_solver.h),
// tolerances rtol and atol on every component of the state. A pressure-head
// base adds the one dense, rank-one part of its Jacobian through the
// Sherman-Morrison formula on top of the tridiagonal solver.
//
// Everything is allocated once, for the capacity of the model; a restart
// (a layer placed, a stage's cells joining or no longer growing)
// reinitialises the same memory.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "adaptive/column_model.h"

namespace slurox::adaptive {

class Integrator {
 public:
  // minimum_void_ratio > 0: the integration stops where a cell reaches it;
  // with a crust's laws, where the next cell reaches its crust void ratio.
  Integrator(ColumnModel& model, double rtol, double atol, double minimum_void_ratio);
  ~Integrator();
  Integrator(const Integrator&) = delete;
  Integrator& operator=(const Integrator&) = delete;

  // (Re)starts at time t from the state y (the model's layout and active
  // cells); false when CVODE refused a setting (failure() says which).
  bool start(double t, std::span<const double> y);

  enum class Outcome {
    Step,          // one accepted step, before the stop time
    ReachedStop,   // one accepted step that ends exactly at the stop time
    MinimumVoid,   // a cell reached the minimum void ratio (at time())
    Cracked,       // the next cell of the crust reached its crust void ratio (at time())
    Failed,        // the integrator gave up (failure() says why)
  };
  // Takes one accepted step, never beyond stop_time.
  Outcome step(double stop_time);

  double time() const { return time_; }
  std::span<const double> state() const;
  std::span<double> state();
  double last_step() const;
  std::int64_t steps() const;
  std::int64_t newton_iterations() const;
  std::int64_t jacobian_evaluations() const;
  // Estimated local errors of the last step, per component.
  std::span<const double> local_errors();
  const std::string& failure() const { return failure_; }

  struct Callbacks;  // the C callbacks reach the model through this

 private:
  bool first_start(double t);
  bool set_tolerances();
  bool accepted(int flag, const char* call);
  // Whether CVODE forms the Jacobian and the iteration matrix at every step
  // or by its own heuristics.
  bool renew_every_step(bool renew);

  ColumnModel& model_;
  double rtol_, atol_, minimum_void_ratio_;
  double time_ = 0.0;
  std::string failure_;
  std::string last_message_;
  // The growth fraction of the cells that grew at the last Jacobian, and
  // whether every step renews it.
  double jacobian_fraction_ = 0.0;
  bool renewing_ = false;
  std::int64_t earlier_steps_ = 0, earlier_iterations_ = 0, earlier_jacobians_ = 0;
  struct Sundials;
  std::unique_ptr<Sundials> sundials_;
};

}  // namespace slurox::adaptive
