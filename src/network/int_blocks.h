// Allocation of the caller-owned integer blocks that the network utilities
// return, and the owners that give them back when a call cannot have all the
// memory it needs. Shared by the sources of this folder only.
#ifndef DURVO_NETWORK_INT_BLOCKS_H
#define DURVO_NETWORK_INT_BLOCKS_H

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>

namespace durvo::network {

// Callers release every result with free, so the blocks come from malloc, and
// so does the working data: nothing here can throw. An empty block is still a
// distinct non-null pointer; a block that cannot be had is NULL, also when its
// size in bytes does not fit a size_t.
template <typename T>
T *allocate_elements(std::size_t elements) {
  if (elements > std::numeric_limits<std::size_t>::max() / sizeof(T)) return nullptr;
  return static_cast<T *>(std::malloc(elements > 0 ? elements * sizeof(T) : 1));
}

// A negative count is treated as empty rather than turned into a huge size.
template <typename T>
T *allocate_block(int count) {
  return allocate_elements<T>(count > 0 ? static_cast<std::size_t>(count) : 0);
}

template <typename T>
T *allocate_zeroed_block(int count) {
  const std::size_t elements = count > 0 ? static_cast<std::size_t>(count) : 0;
  return static_cast<T *>(std::calloc(elements > 0 ? elements : 1, sizeof(T)));
}

struct FreeBlock {
  void operator()(void *block) const { std::free(block); }
};

// Working data of one call, released on every path out of it.
template <typename T>
using WorkBlock = std::unique_ptr<T[], FreeBlock>;

// Releases one row of a RowBlock; told the row's number.
struct FreeRow {
  void operator()(void *row, int /*number*/) const { std::free(row); }
};

// A block of row pointers being filled for a caller. Until release() hands
// it out, the destructor releases the rows taken so far and then the block,
// so that a call that cannot have every row keeps none of them.
template <typename Row, typename ReleaseRow = FreeRow>
class RowBlock {
 public:
  explicit RowBlock(int count, ReleaseRow release_row = ReleaseRow())
      : rows_(allocate_block<Row>(count)), release_row_(release_row) {}
  ~RowBlock() {
    if (rows_ == nullptr) return;
    for (int row = 0; row < taken_; ++row) release_row_(rows_[row], row);
    std::free(rows_);
  }
  RowBlock(const RowBlock &) = delete;
  RowBlock &operator=(const RowBlock &) = delete;

  // The block of row pointers could not be had.
  bool failed() const { return rows_ == nullptr; }

  // Takes the next row; false, taking nothing, when the row could not be had.
  bool take(Row row) {
    if (row == nullptr) return false;
    rows_[taken_++] = row;
    return true;
  }

  Row *get() const { return rows_; }

  // Hands the block and its rows to the caller.
  Row *release() {
    Row *rows = rows_;
    rows_ = nullptr;
    return rows;
  }

 private:
  Row *rows_;
  int taken_ = 0;
  ReleaseRow release_row_;
};

}  // namespace durvo::network

#endif
