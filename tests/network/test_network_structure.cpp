/*
 * Checks how a Boolean network is derived from its interaction matrix, where -1 marks an input of
 * a reaction and +1 an output. The adjacency matrix comes first; its columns give each species'
 * inputs, the input counts set the lengths of the input lists and truth tables, and the tables
 * give the miniterm rows. One network is followed through the whole chain, small ones pin down
 * special cases, and the last tests call single functions on hand-made arrays.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "durvo/network.h"
#include "network_test_support.h"

namespace {

using network_test::derive;
using network_test::DerivedNetwork;
using network_test::IntMatrix;
using network_test::Rows;
using network_test::take_list;
using network_test::take_rows;

TEST(NetworkChain, FourSpeciesNetworkEndToEnd) {
  const DerivedNetwork net = derive(network_test::four_species_interactions(),
                                    network_test::four_species_negations(), 4, 3);
  // The row is the input and the column the species it acts on: column 2 holds a 1 in rows 0 and
  // 1, so species 2 has inputs 0 and 1.
  EXPECT_EQ(net.adjacency, (Rows{{0, 0, 1, 1}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}}));
  EXPECT_EQ(net.is_state, (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(net.num_inputs, (std::vector<int>{0, 0, 2, 2}));
  // Species with inputs are numbered from 0 in species order and the others get -1, so this is a
  // position among the states, not a species number.
  EXPECT_EQ(net.state_index, (std::vector<int>{-1, -1, 0, 1}));
  EXPECT_EQ(net.num_bits, (std::vector<int>{1, 1, 4, 4}));
  EXPECT_EQ(net.input_index, (Rows{{}, {}, {0, 1}, {0, 2}}));
  // Species 2 = s0 AND NOT s1 (on in row 2 only); species 3 = s0 OR s2.
  EXPECT_EQ(net.truth_tables, (Rows{{0}, {0}, {0, 0, 1, 0}, {0, 1, 1, 1}}));
  EXPECT_EQ(net.count_bits, (std::vector<int>{0, 0, 1, 3}));
  EXPECT_EQ(net.miniterm_rows, (Rows{{}, {}, {2}, {1, 2, 3}}));

  // The negation matrix changes the tables only, none of the structure.
  const DerivedNetwork plain =
      derive(network_test::four_species_interactions(), Rows(4, std::vector<int>(3, 0)), 4, 3);
  EXPECT_EQ(plain.adjacency, net.adjacency);
  EXPECT_EQ(plain.is_state, net.is_state);
  EXPECT_EQ(plain.state_index, net.state_index);
  EXPECT_EQ(plain.input_index, net.input_index);
  // Without negation species 2 becomes s0 AND s1, so its single one moves from row 2 (binary 10)
  // to row 3 (binary 11); species 3 keeps its table.
  EXPECT_EQ(plain.truth_tables, (Rows{{0}, {0}, {0, 0, 0, 1}, {0, 1, 1, 1}}));
}

// Matrices have one row per species; interaction and negation columns are reactions, adjacency
// columns are species. The expected is_state is not stored, as it follows from the sign of
// state_index.
struct NetworkCase {
  std::string name;
  int n_species;
  int n_reactions;
  Rows interactions;
  Rows negations;  // empty: all plain
  Rows adjacency;
  std::vector<int> state_index;
  Rows truth_tables;
};

class SmallNetworks : public testing::TestWithParam<NetworkCase> {};

TEST_P(SmallNetworks, DeriveStructureAndTables) {
  const NetworkCase &c = GetParam();
  Rows negations =
      c.negations.empty() ? Rows(c.n_species, std::vector<int>(c.n_reactions, 0)) : c.negations;
  const DerivedNetwork net = derive(c.interactions, negations, c.n_species, c.n_reactions);
  EXPECT_EQ(net.adjacency, c.adjacency);
  EXPECT_EQ(net.state_index, c.state_index);
  EXPECT_EQ(net.truth_tables, c.truth_tables);
  // Relations between the derived arrays: no species is its own input, is_state is 1 just where an
  // index was given, and row lengths match the counts that callers need to walk the rows.
  for (int i = 0; i < c.n_species; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(net.adjacency[i][i], 0);
    EXPECT_EQ(net.is_state[i], c.state_index[i] >= 0 ? 1 : 0);
    EXPECT_EQ(net.input_index[i].size(), static_cast<std::size_t>(net.num_inputs[i]));
    EXPECT_EQ(net.truth_tables[i].size(), static_cast<std::size_t>(net.num_bits[i]));
  }
}

// A table entry is 1 when at least one reaction producing the species fires, and a reaction fires
// when all its inputs hold, so one without inputs fires in every row. With r0 turning s0 into
// species 1 the table is {0, 1}; an input-free r1 beside it makes that {1, 1}. An input shared by
// several reactions counts once, so the repeated reaction still gives two rows, not four. Edges
// join an input and an output of the same reaction, which keeps the diagonal zero when a species
// has these roles in different reactions.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmallNetworks,
    testing::Values(NetworkCase{"ReactionWithoutInputsTurnsOutputOn",
                                2,
                                1,
                                {{1}, {0}},
                                {},
                                {{0, 0}, {0, 0}},
                                {-1, -1},
                                {{1}, {0}}},
                    NetworkCase{"ReactionWithoutOutputsAddsNoEdge",
                                2,
                                1,
                                {{-1}, {0}},
                                {},
                                {{0, 0}, {0, 0}},
                                {-1, -1},
                                {{0}, {0}}},
                    NetworkCase{"RepeatedReactionGivesOneEdge",
                                2,
                                2,
                                {{-1, -1}, {1, 1}},
                                {},
                                {{0, 1}, {0, 0}},
                                {-1, 0},
                                {{0}, {0, 1}}},
                    // -2 is no input, so species 1 is produced by an input-free reaction.
                    NetworkCase{"OtherEntriesTakeNoPart",
                                2,
                                2,
                                {{-2, -1}, {1, 2}},
                                {},
                                {{0, 0}, {0, 0}},
                                {-1, -1},
                                {{0}, {1}}},
                    NetworkCase{"NoReactions",
                                3,
                                0,
                                {{}, {}, {}},
                                {},
                                {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                                {-1, -1, -1},
                                {{0}, {0}, {0}}},
                    NetworkCase{"InputOfOneOutputOfAnotherKeepsDiagonalZero",
                                2,
                                2,
                                {{-1, 1}, {1, -1}},
                                {},
                                {{0, 1}, {1, 0}},
                                {0, 1},
                                {{0, 1}, {0, 1}}},
                    NetworkCase{"InputFreeReactionBesideOthersMakesAllRowsOne",
                                2,
                                2,
                                {{-1, 0}, {1, 1}},
                                {},
                                {{0, 1}, {0, 0}},
                                {-1, 0},
                                {{0}, {1, 1}}},
                    NetworkCase{"SingleNegatedInput",
                                2,
                                1,
                                {{-1}, {1}},
                                {{1}, {0}},
                                {{0, 1}, {0, 0}},
                                {-1, 0},
                                {{0}, {1, 0}}},
                    NetworkCase{"NegationWithoutInputMarkChangesNothing",
                                2,
                                2,
                                {{-1, 0}, {1, 0}},
                                {{0, 1}, {1, 1}},
                                {{0, 1}, {0, 0}},
                                {-1, 0},
                                {{0}, {0, 1}}},
                    NetworkCase{"DuplicateAndReactionsGiveOneTable",
                                3,
                                2,
                                {{-1, -1}, {-1, -1}, {1, 1}},
                                {},
                                {{0, 0, 1}, {0, 0, 1}, {0, 0, 0}},
                                {-1, -1, 0},
                                {{0}, {0}, {0, 0, 0, 1}}}),
    [](const testing::TestParamInfo<NetworkCase> &info) { return info.param.name; });

TEST(NetworkStructure, NumBitsIsPowerOfTwoOrOne) {
  // 30 is the largest exponent whose power of two fits a 32-bit signed int; the negative count
  // gives one row, just as 0 does.
  std::vector<int> counts = {0, 1, 3, 30, -4};
  const std::vector<int> bits = take_list(getNumBits(counts.data(), 5), 5);
  EXPECT_EQ(bits, (std::vector<int>{1, 2, 8, 1 << 30, 1}));
}

TEST(NetworkStructure, ZeroSpeciesGiveEmptyBlocks) {
  IntMatrix none(Rows{});
  // An empty result must still be a non-null block, because NULL is how these functions report a
  // refused allocation.
  int **adjacency = getAdjacencyMatrix(none.get(), 0, 3);
  ASSERT_NE(adjacency, nullptr);
  int *is_state = findStates(adjacency, 0);
  int *num_inputs = getNumInputs(adjacency, 0);
  int *state_index = getStateIndex(adjacency, 0);
  int *num_bits = getNumBits(num_inputs, 0);
  int **inputs = get_input_index(adjacency, 0, num_inputs);
  int **tables =
      getTruthTables(adjacency, none.get(), none.get(), is_state, num_inputs, num_bits, 0, 3);
  // With zero species there are no row blocks to release, so one free per result is enough, done
  // after the last call that reads them.
  for (void *block : {static_cast<void *>(is_state), static_cast<void *>(num_inputs),
                      static_cast<void *>(state_index), static_cast<void *>(num_bits),
                      static_cast<void *>(inputs), static_cast<void *>(tables)}) {
    EXPECT_NE(block, nullptr);
    std::free(block);
  }
  std::free(adjacency);
}

// The structure functions read a hand-made adjacency matrix: any non-zero
// entry, not only 1, is an edge.
TEST(NetworkStructure, AnyNonZeroAdjacencyEntryIsAnInput) {
  // Column 1 holds only the 5 in row 2, and column 2 holds 2 and -1 in rows 0 and 1, so species 1
  // has input 2 and species 2 has inputs 0 and 1. getTruthTables is stricter and takes only an
  // entry of exactly 1.
  IntMatrix adjacency(Rows{{0, 0, 2, 0}, {0, 0, -1, 0}, {0, 5, 0, 0}, {0, 0, 0, 0}});
  EXPECT_EQ(take_list(findStates(adjacency.get(), 4), 4), (std::vector<int>{0, 1, 1, 0}));
  EXPECT_EQ(take_list(getStateIndex(adjacency.get(), 4), 4), (std::vector<int>{-1, 0, 1, -1}));
  const std::vector<int> num_inputs = take_list(getNumInputs(adjacency.get(), 4), 4);
  EXPECT_EQ(num_inputs, (std::vector<int>{0, 1, 2, 0}));
  std::vector<int> room = num_inputs;
  EXPECT_EQ(take_rows(get_input_index(adjacency.get(), 4, room.data()), num_inputs),
            (Rows{{}, {2}, {0, 1}, {}}));
}

// A count list that disagrees with the adjacency matrix must not make the
// input rows overflow (checked under AddressSanitizer).
TEST(NetworkStructure, InputRowsNeverExceedTheirCount) {
  IntMatrix adjacency(Rows{{0, 1}, {0, 0}});
  // The matrix gives species 1 one input while its count says 0; the count wins, so the row stays
  // empty and the input is left out.
  std::vector<int> too_few = {0, 0};
  const Rows inputs = take_rows(get_input_index(adjacency.get(), 2, too_few.data()), too_few);
  EXPECT_EQ(inputs, (Rows{{}, {}}));
}

}  // namespace
