#pragma once
// The result arrays of one run, owned by the program: the listed profiles
// (51 rows per output), the output times and the column heights, in the
// extents a run with NO output times can fill (NO + 2 outputs).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "slurox/session.hpp"

namespace slurox::cli {

class ResultStore {
 public:
  explicit ResultStore(std::int32_t NO);

  // Views for Session::run.
  ResultArrays arrays();

  // Outputs the run filled: a filled output has a node label (1 or more) in
  // its first row, and every array starts zeroed.
  std::size_t outputs() const;
  // Listed rows of an output, from the top node down.
  std::size_t rows(std::size_t output) const;

  double time(std::size_t output) const { return RTIME_[output]; }
  double height(std::size_t output) const { return RHEIGHT_[output]; }
  double label(std::size_t output, std::size_t row) const { return RNODE_[at(output, row)]; }
  double elevation(std::size_t output, std::size_t row) const { return RELEV_[at(output, row)]; }
  double void_ratio(std::size_t output, std::size_t row) const { return RVOID_[at(output, row)]; }

 private:
  static std::size_t at(std::size_t output, std::size_t row) {
    return output * static_cast<std::size_t>(kResultRows) + row;
  }
  std::size_t capacity_;
  std::vector<double> RNODE_, RELEV_, RVOID_, RHEIGHT_, RTIME_;
};

}  // namespace slurox::cli
