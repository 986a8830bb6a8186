#include "adaptive/integrator.h"

#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_config.h>
#include <sundials/sundials_context.h>
#include <sundials/sundials_linearsolver.h>
#include <sunmatrix/sunmatrix_band.h>

#include "adaptive/serial_vector_ops.h"
#include "adaptive/tridiagonal_solver.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <stdexcept>

// The calls below are those of SUNDIALS 6 (realtype, CVodeSetErrHandlerFn, a
// context without an error handler of its own); SUNDIALS 7 renamed and
// changed them.
static_assert(SUNDIALS_VERSION_MAJOR == 6, "the adaptive scheme is written for SUNDIALS 6");

namespace slurox::adaptive {

struct Integrator::Sundials {
  SUNContext context = nullptr;
  N_Vector y = nullptr;
  N_Vector errors = nullptr;
  SUNMatrix matrix = nullptr;
  SUNLinearSolver solver = nullptr;
  void* cvode = nullptr;
  bool initialised = false;

  ~Sundials() {
    if (cvode != nullptr) CVodeFree(&cvode);
    if (solver != nullptr) SUNLinSolFree(solver);
    if (matrix != nullptr) SUNMatDestroy(matrix);
    if (errors != nullptr) N_VDestroy(errors);
    if (y != nullptr) N_VDestroy(y);
    if (context != nullptr) SUNContext_Free(&context);
  }
};

namespace {

constexpr double kNewtonConvergence = 0.003;
// How much growing cells may thicken, as a share of their thickness, on one
// Jacobian (start()).
constexpr double kGrowthBetweenJacobians = 0.05;

std::span<double> view(N_Vector v) {
  return {N_VGetArrayPointer(v), static_cast<std::size_t>(N_VGetLength(v))};
}

// The tridiagonal solver with the rank-one part of a pressure-head base:
// M = B + u~ v^T, u~ = -gamma u, so M^-1 b = B^-1 b - w (v . B^-1 b)/(1 + v . w)
// with w = B^-1 u~ (Sherman-Morrison), B the band part factored by the
// tridiagonal solver.
struct RankOneSolver {
  SUNLinearSolver band = nullptr;
  N_Vector w = nullptr;
  N_Vector u = nullptr;
  ColumnModel* model = nullptr;
  void** cvode = nullptr;
  double denominator = 1.0;
  bool active = false;
};

RankOneSolver* content(SUNLinearSolver S) { return static_cast<RankOneSolver*>(S->content); }

double dot_cells(const ColumnModel& model, std::span<const double> x) {
  double sum = 0.0;
  const auto dz = model.thickness();
  for (std::int32_t j = 0; j < model.active(); ++j) {
    sum += dz[static_cast<std::size_t>(j)] * x[static_cast<std::size_t>(j + 1)];
  }
  return sum;
}

int rank_one_initialize(SUNLinearSolver S) { return SUNLinSolInitialize(content(S)->band); }
sunindextype rank_one_last_flag(SUNLinearSolver S) { return SUNLinSolLastFlag(content(S)->band); }

int rank_one_setup(SUNLinearSolver S, SUNMatrix A) {
  RankOneSolver& c = *content(S);
  const int flag = SUNLinSolSetup(c.band, A);
  if (flag != 0) return flag;
  const double beta = c.model->rank_one_coefficient();
  c.active = beta != 0.0;
  c.denominator = 1.0;
  if (!c.active) return 0;
  double gamma = 0.0;
  if (CVodeGetCurrentGamma(*c.cvode, &gamma) != CV_SUCCESS) return SUNLS_PACKAGE_FAIL_UNREC;
  N_VConst(0.0, c.u);
  auto u = view(c.u);
  u[ColumnModel::kBaseOutflow] = gamma * beta;  // -gamma times -beta
  u[1] = -gamma * beta / c.model->thickness()[0];
  const int solved = SUNLinSolSolve(c.band, A, c.w, c.u, 0.0);
  if (solved != 0) return solved;
  c.denominator = 1.0 + dot_cells(*c.model, view(c.w));
  return std::isfinite(c.denominator) && c.denominator != 0.0 ? 0 : SUNLS_PACKAGE_FAIL_REC;
}

int rank_one_solve(SUNLinearSolver S, SUNMatrix A, N_Vector x, N_Vector b, realtype tol) {
  RankOneSolver& c = *content(S);
  const int flag = SUNLinSolSolve(c.band, A, x, b, tol);
  if (flag != 0 || !c.active) return flag;
  const double factor = dot_cells(*c.model, view(x)) / c.denominator;
  N_VLinearSum(1.0, x, -factor, c.w, x);
  return 0;
}

int rank_one_free(SUNLinearSolver S) {
  if (S == nullptr) return 0;
  if (RankOneSolver* c = content(S)) {
    SUNLinSolFree(c->band);
    N_VDestroy(c->w);
    N_VDestroy(c->u);
    delete c;
    S->content = nullptr;
  }
  SUNLinSolFreeEmpty(S);
  return 0;
}

SUNLinearSolver make_rank_one_solver(N_Vector y, SUNContext context,
                                     ColumnModel& model, void** cvode) {
  auto* c = new RankOneSolver;
  c->band = make_tridiagonal_solver(N_VGetLength(y), context);
  c->w = N_VClone(y);
  c->u = N_VClone(y);
  c->model = &model;
  c->cvode = cvode;
  SUNLinearSolver S = c->band != nullptr && c->w != nullptr && c->u != nullptr
                          ? make_direct_solver(context, c,
                                               {rank_one_initialize, rank_one_setup, rank_one_solve,
                                                rank_one_last_flag, rank_one_free})
                          : nullptr;
  if (S == nullptr) {
    if (c->band != nullptr) SUNLinSolFree(c->band);
    if (c->w != nullptr) N_VDestroy(c->w);
    if (c->u != nullptr) N_VDestroy(c->u);
    delete c;
  }
  return S;
}

}  // namespace

struct Integrator::Callbacks {
  static int rates(realtype t, N_Vector y, N_Vector ydot, void* user) {
    auto& self = *static_cast<Integrator*>(user);
    self.model_.set_time(t);
    return self.model_.rates(view(y), view(ydot)) ? 0 : 1;
  }

  // The model writes the three diagonals straight into CVODE's band matrix.
  static int jacobian(realtype t, N_Vector y, N_Vector, SUNMatrix J, void* user, N_Vector, N_Vector,
                      N_Vector) {
    auto& self = *static_cast<Integrator*>(user);
    self.model_.set_time(t);
    self.jacobian_fraction_ = self.model_.growth_fraction();
    const auto n = static_cast<std::size_t>(SM_COLUMNS_B(J));
    const std::ptrdiff_t stride = SM_LDIM_B(J);
    Tridiagonal diagonals;
    diagonals.diagonal = Diagonal(&SM_ELEMENT_B(J, 0, 0), stride, 0, n);
    if (n > 1) {
      diagonals.lower = Diagonal(&SM_ELEMENT_B(J, 1, 0), stride, 1, n);
      diagonals.upper = Diagonal(&SM_ELEMENT_B(J, 0, 1), stride, 0, n - 1);
    }
    return self.model_.jacobian(view(y), diagonals) ? 0 : 1;
  }

  // CVODE's messages are kept for the failure text rather than printed.
  static void message(int, const char*, const char*, char* text, void* user) {
    static_cast<Integrator*>(user)->last_message_ = text != nullptr ? text : "";
  }

  // The roots watched, in this order: min(e) - ME when ME > 0, and the
  // margin of the next cell to crack when the column has a crust's laws.
  static int roots(realtype t, N_Vector y, realtype* g, void* user) {
    auto& self = *static_cast<Integrator*>(user);
    self.model_.set_time(t);
    int k = 0;
    if (self.minimum_void_ratio_ > 0.0) {
      g[k++] = self.model_.lowest_void_ratio(view(y)) - self.minimum_void_ratio_;
    }
    if (self.model_.has_crust()) g[k] = self.model_.crack_margin(view(y));
    return 0;
  }
};

Integrator::Integrator(ColumnModel& model, double rtol, double atol, double minimum_void_ratio)
    : model_(model),
      rtol_(rtol),
      atol_(atol),
      minimum_void_ratio_(minimum_void_ratio),
      sundials_(std::make_unique<Sundials>()) {
  Sundials& s = *sundials_;
  if (SUNContext_Create(nullptr, &s.context) != 0) throw std::runtime_error("no SUNDIALS context");
  const auto n = static_cast<sunindextype>(model_.size());
  s.y = N_VNew_Serial(n, s.context);
  // Before any clone: CVODE's own vectors are clones of y and take its table.
  if (s.y != nullptr) use_fast_serial_ops(s.y);
  s.errors = N_VClone(s.y);
  s.matrix = SUNBandMatrix(n, 1, 1, s.context);
  s.cvode = CVodeCreate(CV_BDF, s.context);
  if (s.y == nullptr || s.errors == nullptr || s.matrix == nullptr || s.cvode == nullptr ||
      CVodeSetErrHandlerFn(s.cvode, Callbacks::message, this) != CV_SUCCESS) {
    throw std::runtime_error("CVODE could not be set up");
  }
  if (model_.boundaries().base == BaseKind::PressureHead) {
    s.solver = make_rank_one_solver(s.y, s.context, model_, &s.cvode);
  } else {
    s.solver = make_tridiagonal_solver(n, s.context);
  }
  if (s.solver == nullptr) throw std::runtime_error("CVODE's linear solver could not be set up");
}

Integrator::~Integrator() = default;

std::span<const double> Integrator::state() const { return view(sundials_->y); }
std::span<double> Integrator::state() { return view(sundials_->y); }

// The weighted norm of the error test divides by every component, the cells
// not yet placed too (their error is zero): the tolerances are narrowed by
// the square root of the share of the components that take part, so that the
// test on the components in use stays that of rtol and atol.
bool Integrator::set_tolerances() {
  const double share = static_cast<double>(model_.active() + 2) / static_cast<double>(model_.size());
  const double narrowing = std::sqrt(share);
  return accepted(CVodeSStolerances(sundials_->cvode, rtol_ * narrowing, atol_ * narrowing),
                  "CVodeSStolerances");
}

// A set-up call of CVODE that does not succeed leaves an integrator other than
// the one this code describes: the run stops with the call and its flag
// rather than integrating on.
bool Integrator::accepted(int flag, const char* call) {
  if (flag == CV_SUCCESS) return true;
  char* name = CVodeGetReturnFlagName(flag);  // allocated by CVODE
  failure_ = std::string("the time integration could not be set up (") + call + ": " +
             (name != nullptr ? name : "?") + (last_message_.empty() ? "" : ", " + last_message_) +
             ")";
  std::free(name);
  return false;
}

bool Integrator::first_start(double t) {
  Sundials& s = *sundials_;
  if (!accepted(CVodeInit(s.cvode, Callbacks::rates, t, s.y), "CVodeInit") ||
      !accepted(CVodeSetUserData(s.cvode, this), "CVodeSetUserData") ||
      !accepted(CVodeSetLinearSolver(s.cvode, s.solver, s.matrix), "CVodeSetLinearSolver") ||
      !accepted(CVodeSetJacFn(s.cvode, Callbacks::jacobian), "CVodeSetJacFn") ||
      !accepted(CVodeSetMaxNumSteps(s.cvode, 1000000), "CVodeSetMaxNumSteps") ||
      !accepted(CVodeSetMaxErrTestFails(s.cvode, 20), "CVodeSetMaxErrTestFails") ||
      !accepted(CVodeSetMaxConvFails(s.cvode, 50), "CVodeSetMaxConvFails") ||
      // The Newton iterations stop at 0.003 of the error test's tolerance
      // rather than CVODE's 0.1: the error estimate of a step is built from
      // the iteration's corrections, and a looser iteration puts its own
      // error into it. On the soft slurries this takes 40 % fewer steps and
      // fewer solves for the same error (bench/README.md).
      !accepted(CVodeSetNonlinConvCoef(s.cvode, kNewtonConvergence), "CVodeSetNonlinConvCoef")) {
    return false;
  }
  const int root_count = (minimum_void_ratio_ > 0.0 ? 1 : 0) + (model_.has_crust() ? 1 : 0);
  if (root_count > 0) {
    // Only a void ratio falling to ME, only a cell drying to its crack.
    int directions[2] = {-1, -1};
    if (!accepted(CVodeRootInit(s.cvode, root_count, Callbacks::roots), "CVodeRootInit") ||
        !accepted(CVodeSetRootDirection(s.cvode, directions), "CVodeSetRootDirection") ||
        !accepted(CVodeSetNoInactiveRootWarn(s.cvode), "CVodeSetNoInactiveRootWarn")) {
      return false;
    }
  }
  s.initialised = true;
  return true;
}

bool Integrator::start(double t, std::span<const double> y) {
  Sundials& s = *sundials_;
  auto state = view(s.y);
  std::copy(y.begin(), y.end(), state.begin());
  time_ = t;
  model_.set_time(t);
  if (!s.initialised) {
    if (!first_start(t)) return false;
  } else {
    // A restart sets the integrator's counters to zero: keep what they held.
    earlier_steps_ = steps();
    earlier_iterations_ = newton_iterations();
    earlier_jacobians_ = jacobian_evaluations();
    if (!accepted(CVodeReInit(s.cvode, t, s.y), "CVodeReInit")) return false;
  }
  // A start forms a Jacobian at its first step in any case; growing cells
  // have none yet to compare with (step()).
  jacobian_fraction_ = 0.0;
  return renew_every_step(model_.growing()) && set_tolerances();
}

// CVODE keeps a Jacobian for up to 50 steps and its iteration matrix for up
// to 20 (and while gamma changes by less than 30 %), which suits a column of
// fixed cells. Growing cells thicken by orders of magnitude over a stage, and
// their Jacobian, in the inverse square of their thickness, with them: one
// left to CVODE's heuristics damps the Newton corrections so much that they
// pass the convergence test while the residual is not small (the pond filled
// by the tonne then fails). So while cells grow both are formed anew at the
// first step that starts after the cells have thickened by more than
// kGrowthBetweenJacobians since the last Jacobian, and CVODE's heuristics
// decide in between: within 5 % of its thickness a cell's terms are within
// some 10 % of those its Jacobian was formed with. On the bundled ponds this
// keeps the error of a Jacobian formed at every step (bench/README.md).
bool Integrator::renew_every_step(bool renew) {
  if (renew == renewing_) return true;
  renewing_ = renew;
  const long every = renew ? 1 : 0;  // 0: CVODE's defaults
  Sundials& s = *sundials_;
  return accepted(CVodeSetJacEvalFrequency(s.cvode, every), "CVodeSetJacEvalFrequency") &&
         accepted(CVodeSetLSetupFrequency(s.cvode, every), "CVodeSetLSetupFrequency");
}

Integrator::Outcome Integrator::step(double stop_time) {
  Sundials& s = *sundials_;
  if (!accepted(CVodeSetStopTime(s.cvode, stop_time), "CVodeSetStopTime")) return Outcome::Failed;
  if (model_.growing()) {
    model_.set_time(time_);
    const double renewal = jacobian_fraction_ * (1.0 + kGrowthBetweenJacobians);
    if (!renew_every_step(model_.growth_fraction() > renewal)) return Outcome::Failed;
  }
  realtype reached = time_;
  const int flag = CVode(s.cvode, stop_time, s.y, &reached, CV_ONE_STEP);
  time_ = reached;
  model_.set_time(time_);  // the evaluations of the step may have left it elsewhere
  if (flag == CV_ROOT_RETURN) {
    int found[2] = {0, 0};
    if (!accepted(CVodeGetRootInfo(s.cvode, found), "CVodeGetRootInfo")) return Outcome::Failed;
    return minimum_void_ratio_ > 0.0 && found[0] != 0 ? Outcome::MinimumVoid : Outcome::Cracked;
  }
  if (flag == CV_TSTOP_RETURN) return Outcome::ReachedStop;
  if (flag == CV_SUCCESS) return reached >= stop_time ? Outcome::ReachedStop : Outcome::Step;
  char* name = CVodeGetReturnFlagName(flag);  // allocated by CVODE
  failure_ = std::string("the time integration failed at t = ") + std::to_string(reached) + " (" +
             (name != nullptr ? name : "?") + (last_message_.empty() ? "" : ": " + last_message_) +
             ")";
  std::free(name);
  return Outcome::Failed;
}

double Integrator::last_step() const {
  realtype h = 0.0;
  return CVodeGetLastStep(sundials_->cvode, &h) == CV_SUCCESS ? h : 0.0;
}

std::int64_t Integrator::steps() const {
  long int n = 0;
  if (CVodeGetNumSteps(sundials_->cvode, &n) != CV_SUCCESS) n = 0;
  return earlier_steps_ + n;
}

std::int64_t Integrator::newton_iterations() const {
  long int n = 0;
  if (CVodeGetNumNonlinSolvIters(sundials_->cvode, &n) != CV_SUCCESS) n = 0;
  return earlier_iterations_ + n;
}

std::int64_t Integrator::jacobian_evaluations() const {
  long int n = 0;
  if (CVodeGetNumJacEvals(sundials_->cvode, &n) != CV_SUCCESS) n = 0;
  return earlier_jacobians_ + n;
}

std::span<const double> Integrator::local_errors() {
  // Before the first step there are none: zeros then.
  if (CVodeGetEstLocalErrors(sundials_->cvode, sundials_->errors) != CV_SUCCESS) {
    N_VConst(0.0, sundials_->errors);
  }
  return view(sundials_->errors);
}

}  // namespace slurox::adaptive
