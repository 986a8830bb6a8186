#include "adaptive/tridiagonal_solver.h"

#include <nvector/nvector_serial.h>
#include <sunmatrix/sunmatrix_band.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace slurox::adaptive {
namespace {

// The factors of a tridiagonal matrix: row r of U has d[r], du[r] and, where
// rows r and r + 1 were interchanged, du2[r]; the multipliers are in dl.
struct Factors {
  std::vector<double> dl, d, du, du2;
  std::vector<std::uint8_t> swapped;  // rows r and r + 1 interchanged
  int last_flag = 0;
};

Factors& factors(SUNLinearSolver S) { return *static_cast<Factors*>(S->content); }

// Row r's diagonal, its entry to the right and the one below it.
bool factor(Factors& f, SUNMatrix A) {
  const auto n = static_cast<std::size_t>(SM_COLUMNS_B(A));
  for (std::size_t r = 0; r < n; ++r) {
    const auto i = static_cast<sunindextype>(r);
    f.d[r] = SM_ELEMENT_B(A, i, i);
    if (r + 1 < n) {
      f.du[r] = SM_ELEMENT_B(A, i, i + 1);
      f.dl[r] = SM_ELEMENT_B(A, i + 1, i);
      f.du2[r] = 0.0;
      f.swapped[r] = 0;
    }
  }
  for (std::size_t r = 0; r + 1 < n; ++r) {
    if (std::fabs(f.d[r]) >= std::fabs(f.dl[r])) {
      if (f.d[r] == 0.0) return false;
      const double m = f.dl[r] / f.d[r];
      f.dl[r] = m;
      f.d[r + 1] -= m * f.du[r];
    } else {
      // The row below has the larger pivot: interchange the two rows, whose
      // upper part then reaches two places to the right.
      const double m = f.d[r] / f.dl[r];
      f.d[r] = f.dl[r];
      f.dl[r] = m;
      const double upper = f.du[r];
      f.du[r] = f.d[r + 1];
      f.d[r + 1] = upper - m * f.d[r + 1];
      if (r + 2 < n) {
        f.du2[r] = f.du[r + 1];
        f.du[r + 1] = -m * f.du[r + 1];
      }
      f.swapped[r] = 1;
    }
  }
  return n == 0 || f.d[n - 1] != 0.0;
}

void solve(const Factors& f, double* x, std::size_t n) {
  for (std::size_t r = 0; r + 1 < n; ++r) {
    if (f.swapped[r] == 0) {
      x[r + 1] -= f.dl[r] * x[r];
    } else {
      const double above = x[r];
      x[r] = x[r + 1];
      x[r + 1] = above - f.dl[r] * x[r];
    }
  }
  if (n == 0) return;
  x[n - 1] /= f.d[n - 1];
  if (n < 2) return;
  x[n - 2] = (x[n - 2] - f.du[n - 2] * x[n - 1]) / f.d[n - 2];
  for (std::size_t r = n - 2; r-- > 0;) {
    x[r] = (x[r] - f.du[r] * x[r + 1] - f.du2[r] * x[r + 2]) / f.d[r];
  }
}

SUNLinearSolver_Type direct_type(SUNLinearSolver) { return SUNLINEARSOLVER_DIRECT; }
SUNLinearSolver_ID custom_id(SUNLinearSolver) { return SUNLINEARSOLVER_CUSTOM; }
int initialize(SUNLinearSolver) { return SUNLS_SUCCESS; }
sunindextype last_flag(SUNLinearSolver S) { return factors(S).last_flag; }

int setup(SUNLinearSolver S, SUNMatrix A) {
  Factors& f = factors(S);
  // A zero pivot is recoverable: CVODE retries with a smaller step.
  f.last_flag = factor(f, A) ? SUNLS_SUCCESS : SUNLS_LUFACT_FAIL;
  return f.last_flag;
}

int solve_op(SUNLinearSolver S, SUNMatrix, N_Vector x, N_Vector b, realtype) {
  Factors& f = factors(S);
  const auto n = static_cast<std::size_t>(N_VGetLength(b));
  N_VScale(1.0, b, x);
  solve(f, N_VGetArrayPointer(x), n);
  f.last_flag = SUNLS_SUCCESS;
  return SUNLS_SUCCESS;
}

int free_op(SUNLinearSolver S) {
  if (S == nullptr) return SUNLS_SUCCESS;
  delete static_cast<Factors*>(S->content);
  S->content = nullptr;
  SUNLinSolFreeEmpty(S);
  return SUNLS_SUCCESS;
}

}  // namespace

SUNLinearSolver make_direct_solver(SUNContext context, void* content,
                                   const DirectSolverOperations& operations) {
  SUNLinearSolver S = SUNLinSolNewEmpty(context);
  if (S == nullptr) return nullptr;
  S->content = content;
  S->ops->gettype = direct_type;
  S->ops->getid = custom_id;
  S->ops->initialize = operations.initialize;
  S->ops->setup = operations.setup;
  S->ops->solve = operations.solve;
  S->ops->lastflag = operations.last_flag;
  S->ops->free = operations.free;
  return S;
}

SUNLinearSolver make_tridiagonal_solver(sunindextype length, SUNContext context) {
  auto* f = new Factors;
  const auto n = static_cast<std::size_t>(length);
  f->d.resize(n);
  f->dl.resize(n);
  f->du.resize(n);
  f->du2.resize(n);
  f->swapped.resize(n);
  SUNLinearSolver S =
      make_direct_solver(context, f, {initialize, setup, solve_op, last_flag, free_op});
  if (S == nullptr) delete f;
  return S;
}

}  // namespace slurox::adaptive
