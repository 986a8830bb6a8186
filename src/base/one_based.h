#pragma once
// Node arrays are numbered from 1 at the bottom, as every formula of the
// column is written; OneBased lets the routines read like those formulas while
// the storage stays an ordinary span. The base of every subsystem: it depends
// on nothing but the capacities.

#include <cassert>
#include <cstddef>
#include <span>

#include "slurox/capacities.h"

namespace slurox {

template <class T>
class OneBased {
 public:
  constexpr explicit OneBased(std::span<T> storage) : storage_(storage) {}
  constexpr T& operator()(int node) const {
    assert(node >= 1 && static_cast<std::size_t>(node) <= storage_.size());
    return storage_[static_cast<std::size_t>(node - 1)];
  }
  constexpr std::span<T> span() const { return storage_; }

 private:
  std::span<T> storage_;
};

template <class T>
OneBased(std::span<T>) -> OneBased<T>;

}  // namespace slurox
