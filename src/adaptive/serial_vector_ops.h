#pragma once
// The integrator's vector operations, compiled with the project's flags.
// SUNDIALS' serial vector of the system's package is built without
// optimisation, and its loops (sums, scalings, weighted norms) took close to
// half of an adaptive run; the operations table of an N_Vector is SUNDIALS'
// own place for a program's operations, and the vectors CVODE clones from
// one inherit its table.
//
// Each operation does the arithmetic of the serial vector in the same order
// (the same special cases of its coefficients, the sums from the first entry
// to the last), so that a run gives the same steps and the same bits as with
// SUNDIALS' loops; tests/adaptive compares every one of them against SUNDIALS'
// own on random vectors. The fused and the vector-array operations stay as the
// package leaves them (off): SUNDIALS then makes them of the operations here.

#include <sundials/sundials_nvector.h>

namespace slurox::adaptive {

// Puts the operations into the table of v, a serial vector (N_VNew_Serial);
// vectors cloned from v afterwards share them.
void use_fast_serial_ops(N_Vector v);

}  // namespace slurox::adaptive
