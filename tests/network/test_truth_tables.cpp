#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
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

// getTruthTables on matrices written by hand rather than derived, so that
// entries the derivation never produces show which ones the tables obey:
// only an adjacency entry of exactly 1 makes an input, only an interaction
// entry of exactly +1 a producing reaction and exactly -1 an input of it, only
// a negation entry of exactly 1 a negated input, and any non-zero isState
// entry a state.
struct HandMadeCase {
  std::string name;
  int n_reactions;
  Rows adjacency;
  Rows interactions;
  Rows negations;
  std::vector<int> is_state;
  std::vector<int> num_inputs;
  std::vector<int> num_bits;
  Rows tables;
};

void PrintTo(const HandMadeCase &c, std::ostream *os) { *os << c.name; }

class HandMadeTruthTables : public testing::TestWithParam<HandMadeCase> {};

TEST_P(HandMadeTruthTables, FollowTheExactEntries) {
  const HandMadeCase &c = GetParam();
  const int n_species = static_cast<int>(c.is_state.size());
  IntMatrix adjacency(c.adjacency);
  IntMatrix interactions(c.interactions);
  IntMatrix negations(c.negations);
  std::vector<int> is_state = c.is_state;
  std::vector<int> num_inputs = c.num_inputs;
  std::vector<int> num_bits = c.num_bits;
  int **tables =
      getTruthTables(adjacency.get(), interactions.get(), negations.get(), is_state.data(),
                     num_inputs.data(), num_bits.data(), n_species, c.n_reactions);
  EXPECT_EQ(take_rows(tables, num_bits), c.tables);
}

INSTANTIATE_TEST_SUITE_P(Cases, HandMadeTruthTables,
                         testing::Values(
                             // Species 0 and 1 both enter r0 (-> 2) and r1 (-> 3), but the
                             // adjacency entries 2 and -1 do not make species 0 an input: the one
                             // input, species 1, is input 0 of two digits.
                             HandMadeCase{"AdjacencyEntryOtherThanOneIsNoInput",
                                          2,
                                          {{0, 0, 2, -1}, {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
                                          {{-1, -1}, {-1, -1}, {1, 0}, {0, 1}},
                                          {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
                                          {0, 0, 1, 1},
                                          {0, 0, 2, 2},
                                          {1, 1, 4, 4},
                                          {{0}, {0}, {0, 0, 1, 1}, {0, 0, 1, 1}}},
                             // An output entry of 2 (or any value but +1) produces nothing.
                             HandMadeCase{"OutputEntryOtherThanOneProducesNothing",
                                          2,
                                          {{0, 0}, {0, 0}},
                                          {{2, 0}, {0, 3}},
                                          {{0, 0}, {0, 0}},
                                          {0, 0},
                                          {0, 0},
                                          {1, 1},
                                          {{0}, {0}}},
                             // Species 0 is an input of species 1 by the adjacency matrix, but its
                             // entry -2 in the producing reaction gives it no role there: the
                             // reaction fires in every row.
                             HandMadeCase{"InputEntryOtherThanMinusOneTakesNoRole",
                                          1,
                                          {{0, 1}, {0, 0}},
                                          {{-2}, {1}},
                                          {{0}, {0}},
                                          {0, 1},
                                          {0, 1},
                                          {1, 2},
                                          {{0}, {1, 1}}},
                             // Negation entries 1, 2 and -1 on species 0 in r0, r1 and r2.
                             HandMadeCase{"OnlyANegationEntryOfOneNegates",
                                          3,
                                          {{0, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
                                          {{-1, -1, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                          {{1, 2, -1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                                          {0, 1, 1, 1},
                                          {0, 1, 1, 1},
                                          {1, 2, 2, 2},
                                          {{0}, {1, 0}, {0, 1}, {0, 1}}},
                             // isState 0 leaves every role 0 (the reaction fires in every row);
                             // isState 2 counts as a state.
                             HandMadeCase{"AnyNonZeroIsStateFillsTheRoles",
                                          2,
                                          {{0, 1, 1}, {0, 0, 0}, {0, 0, 0}},
                                          {{-1, -1}, {1, 0}, {0, 1}},
                                          {{0, 0}, {0, 0}, {0, 0}},
                                          {0, 0, 2},
                                          {0, 1, 1},
                                          {1, 2, 2},
                                          {{0}, {1, 1}, {0, 1}}}),
                         [](const testing::TestParamInfo<HandMadeCase> &info) {
                           return info.param.name;
                         });

TEST(TruthTableMiniterms, ZeroSpeciesGiveEmptyBlocks) {
  for (void *block : {static_cast<void *>(get_count_bits(0, nullptr, nullptr)),
                      static_cast<void *>(get_truth_tables_index(0, nullptr, nullptr, nullptr)),
                      static_cast<void *>(get_support_truth_tables(0, nullptr))}) {
    EXPECT_NE(block, nullptr);
    std::free(block);
  }
}

}  // namespace
