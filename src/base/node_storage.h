#pragma once
// Node arrays that grow to what a run needs: a storage is made for a count of
// nodes (the node capacity unless told otherwise) and grows, keeping what it
// holds, when a run needs more; it never shrinks. New entries are zero, as
// those of storage made at that size.

#include <algorithm>
#include <cstddef>

#include "slurox/capacities.h"

namespace slurox {

inline constexpr std::size_t kNodeCapacityEntries = static_cast<std::size_t>(kNodeCapacity);

template <class... Arrays>
void grow_arrays(std::size_t nodes, Arrays&... arrays) {
  ((arrays.size() < nodes ? arrays.resize(nodes) : void()), ...);
}

// The nodes storage holding `held` is to hold before a refinement to
// `needed` nodes: `held` when that is room enough, or when `needed` passes the
// capacity (a refinement that is refused); else twice `held` at least, so that
// a column refined a little more at each step makes its storage grow a few
// times in a run, and the capacity at most, which a refinement can reach.
constexpr std::size_t storage_for_refinement(std::size_t held, std::size_t needed) {
  if (needed <= held || needed > kNodeCapacityEntries) return held;
  return std::min(kNodeCapacityEntries, std::max(needed, 2 * held));
}

}  // namespace slurox
