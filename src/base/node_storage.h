#pragma once
// Node arrays that grow to what a run needs: a storage is made for a count of
// nodes (the node capacity unless told otherwise) and grows, keeping what it
// holds, when a later run needs more; it never shrinks. New entries are zero,
// as those of storage made at that size.

#include <cstddef>

#include "slurox/capacities.h"

namespace slurox {

inline constexpr std::size_t kNodeCapacityEntries = static_cast<std::size_t>(kNodeCapacity);

template <class... Arrays>
void grow_arrays(std::size_t nodes, Arrays&... arrays) {
  ((arrays.size() < nodes ? arrays.resize(nodes) : void()), ...);
}

}  // namespace slurox
