/*
 * Holds the buffers a run fills through the views from arrays(), then finds how much was filled by
 * scanning the node labels for the first zero, as no count is stored.
 */
#include "cli/result_store.h"

#include <algorithm>

namespace slurox::cli {

// A negative NO counts as 0, so there is room for at least two outputs.
ResultStore::ResultStore(std::int32_t NO)
    : capacity_(static_cast<std::size_t>(std::max<std::int32_t>(NO, 0)) + 2),
      RNODE_(capacity_ * kResultRows),
      RELEV_(capacity_ * kResultRows),
      RVOID_(capacity_ * kResultRows),
      RHEIGHT_(capacity_),
      RTIME_(capacity_) {}

ResultArrays ResultStore::arrays() {
  ResultArrays arrays;
  arrays.RNODE = RNODE_;
  arrays.RELEV = RELEV_;
  arrays.RVOID = RVOID_;
  arrays.RHEIGHT = RHEIGHT_;
  arrays.RTIME = RTIME_;
  return arrays;
}

std::size_t ResultStore::outputs() const {
  std::size_t n = 0;
  while (n < capacity_ && RNODE_[at(n, 0)] >= 1.0) ++n;
  return n;
}

std::size_t ResultStore::rows(std::size_t output) const {
  std::size_t r = 0;
  while (r < static_cast<std::size_t>(kResultRows) && RNODE_[at(output, r)] >= 1.0) ++r;
  return r;
}

}  // namespace slurox::cli
