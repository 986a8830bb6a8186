// The integrator's own vector operations give SUNDIALS' serial results to the
// last bit: every operation of the table, every special case of its
// coefficients, the output vector apart from or the same as an input, on
// random vectors of mixed signs and magnitudes. A different order of the
// arithmetic would show here as another last bit, and in a run as other steps.

#include <gtest/gtest.h>

#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "adaptive/serial_vector_ops.h"

namespace slurox::adaptive {
namespace {

constexpr sunindextype kLength = 101;

// Four vectors x, y, w (positive weights) and z, once with SUNDIALS'
// operations and once with ours, holding the same numbers.
class SerialVectorOps : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SUNContext_Create(nullptr, &context_), 0);
    std::mt19937_64 random(20251231);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (auto* set : {&theirs_, &ours_}) {
      for (N_Vector& v : *set) v = N_VNew_Serial(kLength, context_);
    }
    use_fast_serial_ops(ours_[0]);
    for (std::size_t k = 1; k < ours_.size(); ++k) {
      N_VDestroy(ours_[k]);
      ours_[k] = N_VClone(ours_[0]);  // a clone takes the table
    }
    for (std::size_t k = 0; k < theirs_.size(); ++k) {
      for (sunindextype i = 0; i < kLength; ++i) {
        double x = std::ldexp(mantissa(random), exponent(random));
        if (k == 2) x = std::fabs(x) + 1e-3;  // weights
        if (k == 0 && i % 17 == 5) x = 0.0;   // zeros for the mask and the minimum
        NV_Ith_S(theirs_[k], i) = x;
        NV_Ith_S(ours_[k], i) = x;
      }
    }
  }
  void TearDown() override {
    for (auto* set : {&theirs_, &ours_}) {
      for (N_Vector v : *set) N_VDestroy(v);
    }
    SUNContext_Free(&context_);
  }

  static bool same_bits(N_Vector a, N_Vector b) {
    return std::memcmp(N_VGetArrayPointer(a), N_VGetArrayPointer(b),
                       sizeof(realtype) * static_cast<std::size_t>(kLength)) == 0;
  }
  static bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

  SUNContext context_ = nullptr;
  std::array<N_Vector, 4> theirs_{};  // x, y, w, z
  std::array<N_Vector, 4> ours_{};
};

// One operation, given the set of vectors it works on; what it returns (a
// norm, a minimum), 0 for the operations that only write vectors.
using Operation = std::function<double(const std::array<N_Vector, 4>&)>;

TEST_F(SerialVectorOps, EveryOperationGivesSundialsBits) {
  struct Row {
    std::string name;
    Operation op;
  };
  const double c = 0.3711;
  const double d = -2.25e-3;
  std::vector<Row> rows;
  // Every case of the coefficients, into z and into x or y themselves.
  const std::vector<std::pair<double, double>> pairs = {
      {1.0, 1.0}, {1.0, -1.0}, {-1.0, 1.0}, {1.0, c}, {c, 1.0}, {-1.0, c}, {c, -1.0},
      {c, c},     {c, -c},     {c, d},      {0.0, d}, {-1.0, -1.0}};
  for (const auto& [a, b] : pairs) {
    const std::string ab = std::to_string(a) + ", " + std::to_string(b);
    rows.push_back({"linear sum into z (" + ab + ")", [a, b](const auto& v) {
                      N_VLinearSum(a, v[0], b, v[1], v[3]);
                      return 0.0;
                    }});
    rows.push_back({"linear sum into y (" + ab + ")", [a, b](const auto& v) {
                      N_VLinearSum(a, v[0], b, v[1], v[1]);
                      return 0.0;
                    }});
    rows.push_back({"linear sum into x (" + ab + ")", [a, b](const auto& v) {
                      N_VLinearSum(a, v[0], b, v[1], v[0]);
                      return 0.0;
                    }});
  }
  for (const double s : {1.0, -1.0, c}) {
    rows.push_back({"scale into z by " + std::to_string(s), [s](const auto& v) {
                      N_VScale(s, v[0], v[3]);
                      return 0.0;
                    }});
    rows.push_back({"scale in place by " + std::to_string(s), [s](const auto& v) {
                      N_VScale(s, v[0], v[0]);
                      return 0.0;
                    }});
  }
  const std::vector<Row> others = {
      {"constant", [c](const auto& v) { N_VConst(c, v[3]); return 0.0; }},
      {"product", [](const auto& v) { N_VProd(v[0], v[1], v[3]); return 0.0; }},
      {"quotient", [](const auto& v) { N_VDiv(v[1], v[2], v[3]); return 0.0; }},
      {"absolute value", [](const auto& v) { N_VAbs(v[0], v[3]); return 0.0; }},
      {"inverse", [](const auto& v) { N_VInv(v[2], v[3]); return 0.0; }},
      {"constant added", [d](const auto& v) { N_VAddConst(v[0], d, v[3]); return 0.0; }},
      {"max norm", [](const auto& v) { return N_VMaxNorm(v[1]); }},
      {"minimum", [](const auto& v) { return N_VMin(v[0]); }},
      {"weighted rms norm", [](const auto& v) { return N_VWrmsNorm(v[1], v[2]); }},
      {"weighted rms norm, masked", [](const auto& v) { return N_VWrmsNormMask(v[1], v[2], v[0]); }},
      {"weighted square sum", [](const auto& v) { return N_VWSqrSumLocal(v[1], v[2]); }},
      // The fused operations, off in both tables, are made of the others.
      {"linear combination", [c, d](const auto& v) {
         std::array<realtype, 3> k{c, d, 1.0};
         std::array<N_Vector, 3> xs{v[0], v[1], v[2]};
         return static_cast<double>(N_VLinearCombination(3, k.data(), xs.data(), v[3]));
       }},
      {"scale and add to many", [c, d](const auto& v) {
         std::array<realtype, 2> k{c, d};
         std::array<N_Vector, 2> ys{v[1], v[2]};
         std::array<N_Vector, 2> zs{v[3], v[2]};
         return static_cast<double>(N_VScaleAddMulti(2, k.data(), v[0], ys.data(), zs.data()));
       }},
  };
  rows.insert(rows.end(), others.begin(), others.end());

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();  // fresh inputs for each operation
    SetUp();
    const double theirs = row.op(theirs_);
    const double ours = row.op(ours_);
    EXPECT_TRUE(same_bits(theirs, ours)) << theirs << " against " << ours;
    for (std::size_t k = 0; k < theirs_.size(); ++k) {
      EXPECT_TRUE(same_bits(theirs_[k], ours_[k])) << "vector " << k;
    }
  }
}

// The table is ours in every clone, and SUNDIALS' stays in a vector made anew.
TEST_F(SerialVectorOps, ClonesShareTheTableAndNewVectorsKeepSundials) {
  EXPECT_EQ(ours_[3]->ops->nvwrmsnorm, ours_[0]->ops->nvwrmsnorm);
  EXPECT_NE(ours_[3]->ops->nvwrmsnorm, theirs_[0]->ops->nvwrmsnorm);
  EXPECT_EQ(theirs_[0]->ops->nvwrmsnorm, N_VWrmsNorm_Serial);
}

}  // namespace
}  // namespace slurox::adaptive
