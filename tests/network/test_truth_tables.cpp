#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "durvo/network.h"
#include "network_test_support.h"

namespace {

using network_test::IntMatrix;
using network_test::Rows;
using network_test::take_list;
using network_test::take_rows;

TEST(Decimal2Binary, DigitsMostSignificantFirst) {
  struct Case {
    int value;
    int n_bits;
    std::vector<int> digits;
  };
  const Case cases[] = {
      {6, 4, {0, 1, 1, 0}},
      {5, 2, {0, 1}},
      {13, 2, {0, 1}},  // higher digits are dropped
      {-5, 4, {0, -1, 0, -1}},
      {0, 3, {0, 0, 0}},
      {(1 << 30) + 1, 31,
       [] {
         std::vector<int> d(31, 0);
         d[0] = 1;
         d[30] = 1;
         return d;
       }()},
      {7, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " with " << c.n_bits << " digits");
    int *digits = decimal2binary(c.value, c.n_bits);
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(take_list(digits, c.n_bits), c.digits);
  }
}

TEST(TruthTableSupport, EveryRowGetsItsAssignment) {
  std::vector<int> num_inputs = {0, 0, 2, 2, 1};
  int ***support = get_support_truth_tables(5, num_inputs.data());
  const Rows two_inputs = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  const std::vector<Rows> expected = {{{}}, {{}}, two_inputs, two_inputs, {{0}, {1}}};
  for (int species = 0; species < 5; ++species) {
    SCOPED_TRACE(species);
    const int rows = 1 << num_inputs[species];
    EXPECT_EQ(take_rows(support[species], std::vector<int>(rows, num_inputs[species])),
              expected[species]);
  }
  std::free(support);
}

TEST(TruthTableMiniterms, AnyNonZeroEntryIsAMiniterm) {
  IntMatrix tables(Rows{{0}, {1}, {0, 2, 0, -1}, {0, 0}});
  std::vector<int> num_bits = {1, 1, 4, 2};
  int *count_bits = get_count_bits(4, tables.get(), num_bits.data());
  const std::vector<int> counts(count_bits, count_bits + 4);
  EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 0}));
  const Rows index =
      take_rows(get_truth_tables_index(4, tables.get(), num_bits.data(), count_bits), counts);
  EXPECT_EQ(index, (Rows{{}, {0}, {1, 3}, {}}));
  std::free(count_bits);
}

TEST(TruthTableMiniterms, ZeroSpeciesGiveEmptyBlocks) {
  for (void *block : {static_cast<void *>(get_count_bits(0, nullptr, nullptr)),
                      static_cast<void *>(get_truth_tables_index(0, nullptr, nullptr, nullptr)),
                      static_cast<void *>(get_support_truth_tables(0, nullptr))}) {
    EXPECT_NE(block, nullptr);
    std::free(block);
  }
}

}  // namespace
