#pragma once
// The linear solver of the Newton iterations: the matrix I - gamma J of a
// column is tridiagonal, so it is factored by Gaussian elimination with
// partial pivoting specialised to three diagonals (the algorithm of LAPACK's
// gttrf and gttrs), for less work than SUNDIALS' general band solver (the
// adaptive runs of the bundled examples took 13 to 35 % less time) and as
// stable, the pivoting keeping it so where a row is not diagonally dominant.
//
// It is a SUNDIALS linear solver of the direct kind on the band matrix CVODE
// forms (bandwidth 1); the matrix is read, not overwritten.

#include <sundials/sundials_context.h>
#include <sundials/sundials_linearsolver.h>

namespace slurox::adaptive {

// For a state of `length` components; SUNLinSolFree releases it.
SUNLinearSolver make_tridiagonal_solver(sunindextype length, SUNContext context);

// A linear solver of the direct kind, of SUNDIALS' custom ID, with its own
// content and operations (those of the tridiagonal solver, and the rank-one
// solver built on it).
struct DirectSolverOperations {
  int (*initialize)(SUNLinearSolver);
  int (*setup)(SUNLinearSolver, SUNMatrix);
  int (*solve)(SUNLinearSolver, SUNMatrix, N_Vector, N_Vector, realtype);
  sunindextype (*last_flag)(SUNLinearSolver);
  int (*free)(SUNLinearSolver);
};
SUNLinearSolver make_direct_solver(SUNContext context, void* content,
                                   const DirectSolverOperations& operations);

}  // namespace slurox::adaptive
