#pragma once
// The three diagonals of a column's Jacobian, row r holding d(rate_r)/d(y_{r-1}),
// d(rate_r)/d(y_r) and d(rate_r)/d(y_{r+1}).
//
// The diagonals are views: the integrator points them into the band matrix
// CVODE holds, so that the Jacobian is written once, where CVODE reads it,
// rather than built apart and copied in. A diagonal holds the rows it has
// (the lower one from row 1, the upper one to the row before the last); the
// other rows are never touched.

#include <cstddef>
#include <vector>

namespace slurox::adaptive {

class Diagonal {
 public:
  Diagonal() = default;
  // Rows first..end-1, row `first` at entry[0] and each next row `stride`
  // doubles further.
  Diagonal(double* entry, std::ptrdiff_t stride, std::size_t first, std::size_t end)
      : entry_(entry), stride_(stride), first_(first), end_(end) {}

  double& operator[](std::size_t r) const {
    return entry_[static_cast<std::ptrdiff_t>(r - first_) * stride_];
  }
  std::size_t first() const { return first_; }
  std::size_t end() const { return end_; }

  void fill(double value) const {
    for (std::size_t r = first_; r < end_; ++r) (*this)[r] = value;
  }

 private:
  double* entry_ = nullptr;
  std::ptrdiff_t stride_ = 1;
  std::size_t first_ = 0;
  std::size_t end_ = 0;
};

struct Tridiagonal {
  Diagonal lower, diagonal, upper;
  std::size_t size() const { return diagonal.end(); }
};

// The diagonals in storage of their own, for a caller without a band matrix.
class TridiagonalStorage {
 public:
  explicit TridiagonalStorage(std::size_t n) : lower_(n), diagonal_(n), upper_(n) {}
  Tridiagonal view() {
    const std::size_t n = diagonal_.size();
    if (n < 2) return {Diagonal(), Diagonal(diagonal_.data(), 1, 0, n), Diagonal()};
    return {Diagonal(lower_.data() + 1, 1, 1, n), Diagonal(diagonal_.data(), 1, 0, n),
            Diagonal(upper_.data(), 1, 0, n - 1)};
  }

 private:
  std::vector<double> lower_, diagonal_, upper_;
};

}  // namespace slurox::adaptive
