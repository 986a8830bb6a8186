#include "adaptive/serial_vector_ops.h"

#include <nvector/nvector_serial.h>

#include <cmath>
#include <cstddef>

namespace slurox::adaptive {
namespace {

std::size_t length(N_Vector v) { return static_cast<std::size_t>(NV_LENGTH_S(v)); }
realtype* data(N_Vector v) { return NV_DATA_S(v); }

// y <- a x + y, with the serial vector's two exact cases.
void axpy(realtype a, N_Vector x, N_Vector y) {
  const std::size_t n = length(x);
  const realtype* xd = data(x);
  realtype* yd = data(y);
  if (a == 1.0) {
    for (std::size_t i = 0; i < n; ++i) yd[i] += xd[i];
  } else if (a == -1.0) {
    for (std::size_t i = 0; i < n; ++i) yd[i] -= xd[i];
  } else {
    for (std::size_t i = 0; i < n; ++i) yd[i] += a * xd[i];
  }
}

// z = a x + b y. The cases of the coefficients are those of the serial
// vector, in its order: each gives other bits than the general sum (a (x + y)
// is not a x + a y), and the steps of a run depend on them.
void linear_sum(realtype a, N_Vector x, realtype b, N_Vector y, N_Vector z) {
  if (b == 1.0 && z == y) return axpy(a, x, y);
  if (a == 1.0 && z == x) return axpy(b, y, x);
  const std::size_t n = length(x);
  realtype* zd = data(z);
  if (a == 1.0 && b == 1.0) {
    const realtype* xd = data(x);
    const realtype* yd = data(y);
    for (std::size_t i = 0; i < n; ++i) zd[i] = xd[i] + yd[i];
    return;
  }
  if ((a == 1.0 && b == -1.0) || (a == -1.0 && b == 1.0)) {
    const bool first = a == 1.0;  // z = x - y, else y - x
    const realtype* pd = data(first ? x : y);
    const realtype* md = data(first ? y : x);
    for (std::size_t i = 0; i < n; ++i) zd[i] = pd[i] - md[i];
    return;
  }
  if (a == 1.0 || b == 1.0) {
    const bool first = a == 1.0;  // z = b y + x, else a x + y
    const realtype c = first ? b : a;
    const realtype* v1 = data(first ? y : x);
    const realtype* v2 = data(first ? x : y);
    for (std::size_t i = 0; i < n; ++i) zd[i] = (c * v1[i]) + v2[i];
    return;
  }
  if (a == -1.0 || b == -1.0) {
    const bool first = a == -1.0;  // z = b y - x, else a x - y
    const realtype c = first ? b : a;
    const realtype* v1 = data(first ? y : x);
    const realtype* v2 = data(first ? x : y);
    for (std::size_t i = 0; i < n; ++i) zd[i] = (c * v1[i]) - v2[i];
    return;
  }
  const realtype* xd = data(x);
  const realtype* yd = data(y);
  if (a == b) {
    for (std::size_t i = 0; i < n; ++i) zd[i] = a * (xd[i] + yd[i]);
    return;
  }
  if (a == -b) {
    for (std::size_t i = 0; i < n; ++i) zd[i] = a * (xd[i] - yd[i]);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) zd[i] = (a * xd[i]) + (b * yd[i]);
}

void constant(realtype c, N_Vector z) {
  const std::size_t n = length(z);
  realtype* zd = data(z);
  for (std::size_t i = 0; i < n; ++i) zd[i] = c;
}

void product(N_Vector x, N_Vector y, N_Vector z) {
  const std::size_t n = length(x);
  const realtype* xd = data(x);
  const realtype* yd = data(y);
  realtype* zd = data(z);
  for (std::size_t i = 0; i < n; ++i) zd[i] = xd[i] * yd[i];
}

void quotient(N_Vector x, N_Vector y, N_Vector z) {
  const std::size_t n = length(x);
  const realtype* xd = data(x);
  const realtype* yd = data(y);
  realtype* zd = data(z);
  for (std::size_t i = 0; i < n; ++i) zd[i] = xd[i] / yd[i];
}

void scale(realtype c, N_Vector x, N_Vector z) {
  const std::size_t n = length(x);
  const realtype* xd = data(x);
  realtype* zd = data(z);
  if (z == x) {
    for (std::size_t i = 0; i < n; ++i) zd[i] *= c;
  } else if (c == 1.0) {
    for (std::size_t i = 0; i < n; ++i) zd[i] = xd[i];
  } else if (c == -1.0) {
    for (std::size_t i = 0; i < n; ++i) zd[i] = -xd[i];
  } else {
    for (std::size_t i = 0; i < n; ++i) zd[i] = c * xd[i];
  }
}

void absolute(N_Vector x, N_Vector z) {
  const std::size_t n = length(x);
  const realtype* xd = data(x);
  realtype* zd = data(z);
  for (std::size_t i = 0; i < n; ++i) zd[i] = std::fabs(xd[i]);
}

void inverse(N_Vector x, N_Vector z) {
  const std::size_t n = length(x);
  const realtype* xd = data(x);
  realtype* zd = data(z);
  for (std::size_t i = 0; i < n; ++i) zd[i] = 1.0 / xd[i];
}

void add_constant(N_Vector x, realtype b, N_Vector z) {
  const std::size_t n = length(x);
  const realtype* xd = data(x);
  realtype* zd = data(z);
  for (std::size_t i = 0; i < n; ++i) zd[i] = xd[i] + b;
}

realtype max_norm(N_Vector x) {
  const std::size_t n = length(x);
  const realtype* xd = data(x);
  realtype most = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::fabs(xd[i]) > most) most = std::fabs(xd[i]);
  }
  return most;
}

realtype least(N_Vector x) {
  const std::size_t n = length(x);
  const realtype* xd = data(x);
  realtype smallest = xd[0];
  for (std::size_t i = 1; i < n; ++i) {
    if (xd[i] < smallest) smallest = xd[i];
  }
  return smallest;
}

// The sums run from the first entry to the last, one at a time, as the
// serial vector's: a reordered sum (the compiler's vector lanes) would give
// other last bits of the error test's norms.
realtype weighted_square_sum(N_Vector x, N_Vector w) {
  const std::size_t n = length(x);
  const realtype* xd = data(x);
  const realtype* wd = data(w);
  realtype sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const realtype p = xd[i] * wd[i];
    sum += p * p;
  }
  return sum;
}

realtype root_mean(realtype sum, N_Vector x) {
  const realtype mean = sum / static_cast<realtype>(NV_LENGTH_S(x));
  return mean <= 0.0 ? 0.0 : std::sqrt(mean);
}

realtype weighted_rms_norm(N_Vector x, N_Vector w) {
  return root_mean(weighted_square_sum(x, w), x);
}

realtype weighted_rms_norm_mask(N_Vector x, N_Vector w, N_Vector id) {
  const std::size_t n = length(x);
  const realtype* xd = data(x);
  const realtype* wd = data(w);
  const realtype* idd = data(id);
  realtype sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    if (idd[i] > 0.0) {
      const realtype p = xd[i] * wd[i];
      sum += p * p;
    }
  }
  return root_mean(sum, x);
}

}  // namespace

void use_fast_serial_ops(N_Vector v) {
  N_Vector_Ops ops = v->ops;
  ops->nvlinearsum = linear_sum;
  ops->nvconst = constant;
  ops->nvprod = product;
  ops->nvdiv = quotient;
  ops->nvscale = scale;
  ops->nvabs = absolute;
  ops->nvinv = inverse;
  ops->nvaddconst = add_constant;
  ops->nvmaxnorm = max_norm;
  ops->nvmin = least;
  ops->nvwrmsnorm = weighted_rms_norm;
  ops->nvwrmsnormmask = weighted_rms_norm_mask;
  ops->nvwsqrsumlocal = weighted_square_sum;
}

}  // namespace slurox::adaptive
