// Allocation of the caller-owned integer blocks that the network utilities
// return. Shared by the sources of this folder only.
#ifndef DURVO_NETWORK_INT_BLOCKS_H
#define DURVO_NETWORK_INT_BLOCKS_H

#include <cstdlib>

namespace durvo::network {

// Callers release every result with free, so the blocks come from malloc.
// An empty block is still a distinct non-null pointer, and a negative count
// is treated as empty rather than turned into a huge size.
template <typename T>
T *allocate_block(int count) {
  const std::size_t elements = count > 0 ? static_cast<std::size_t>(count) : 0;
  return static_cast<T *>(std::malloc(elements > 0 ? elements * sizeof(T) : 1));
}

template <typename T>
T *allocate_zeroed_block(int count) {
  const std::size_t elements = count > 0 ? static_cast<std::size_t>(count) : 0;
  return static_cast<T *>(std::calloc(elements > 0 ? elements : 1, sizeof(T)));
}

}  // namespace durvo::network

#endif
