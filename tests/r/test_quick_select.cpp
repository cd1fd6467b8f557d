// The selection routine behind the medians: plain C++, so this also runs
// under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "quick_select.hpp"

namespace {

TEST(QuickSelect, ReturnsTheValueOfTheRankAndPartitions) {
  std::vector<double> values = {3, 1, 4, 2};
  EXPECT_EQ(quick_select(0, values.data(), 4), 1.0);
  EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 4}));
  values = {3, 1, 4, 2};
  EXPECT_EQ(quick_select(3, values.data(), 4), 4.0);
  EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 4}));
  values = {7};
  EXPECT_EQ(quick_select(0, values.data(), 1), 7.0);

  // Every rank of a shuffled range with repeats, against the sorted order.
  const std::vector<double> mixed = {5, 3, 9, 3, 1, 8, 5, 0, 2, 9, 7, 5};
  std::vector<double> sorted = mixed;
  std::sort(sorted.begin(), sorted.end());
  for (int rank = 0; rank < static_cast<int>(mixed.size()); ++rank) {
    values = mixed;
    EXPECT_EQ(quick_select(rank, values.data(), static_cast<int>(values.size())), sorted[rank]);
    for (int i = 0; i < rank; ++i) EXPECT_LE(values[i], sorted[rank]);
    for (int i = rank + 1; i < static_cast<int>(values.size()); ++i)
      EXPECT_GE(values[i], sorted[rank]);
  }
}

}  // namespace
