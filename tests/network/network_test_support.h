// Helpers shared by the network tests: matrices passed in row-pointer form and
// caller-owned results copied out and released.
#ifndef DURVO_TESTS_NETWORK_TEST_SUPPORT_H
#define DURVO_TESTS_NETWORK_TEST_SUPPORT_H

#include <cstdlib>
#include <vector>

#include "durvo/network.h"

namespace network_test {

using Rows = std::vector<std::vector<int>>;

// Rows owned by the test, handed to the library as int **.
class IntMatrix {
 public:
  explicit IntMatrix(Rows rows) : rows_(std::move(rows)) {
    for (auto &row : rows_) pointers_.push_back(row.data());
  }
  int **get() { return pointers_.empty() ? nullptr : pointers_.data(); }

 private:
  Rows rows_;
  std::vector<int *> pointers_;
};

// Copies a caller-owned list out and frees it.
inline std::vector<int> take_list(int *list, int count) {
  std::vector<int> copy(list, list + count);
  std::free(list);
  return copy;
}

// Copies caller-owned rows out and frees them row by row, then the block.
inline Rows take_rows(int **rows, const std::vector<int> &lengths) {
  Rows copy;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    copy.emplace_back(rows[i], rows[i] + lengths[i]);
    std::free(rows[i]);
  }
  std::free(rows);
  return copy;
}

// Four species, three reactions: r0 = species 0 AND NOT species 1 -> 2,
// r1 = 2 -> 3, r2 = 0 -> 3.
inline Rows four_species_interactions() { return {{-1, 0, -1}, {-1, 0, 0}, {1, -1, 0}, {0, 1, 1}}; }
inline Rows four_species_negations() { return {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}}; }

// Everything the structure and truth-table functions derive for one network.
struct DerivedNetwork {
  Rows adjacency;
  std::vector<int> is_state;
  std::vector<int> num_inputs;
  std::vector<int> state_index;
  std::vector<int> num_bits;
  Rows input_index;
  Rows truth_tables;
  std::vector<int> count_bits;
  Rows miniterm_rows;
};

// Runs the whole chain in its calling order on one network.
inline DerivedNetwork derive(Rows interactions, Rows negations, int n_species, int n_reactions) {
  IntMatrix inter(std::move(interactions));
  IntMatrix negation(std::move(negations));
  DerivedNetwork out;
  int **adjacency = getAdjacencyMatrix(inter.get(), n_species, n_reactions);
  int *is_state = findStates(adjacency, n_species);
  int *num_inputs = getNumInputs(adjacency, n_species);
  int *num_bits = getNumBits(num_inputs, n_species);
  out.state_index = take_list(getStateIndex(adjacency, n_species), n_species);
  int **inputs = get_input_index(adjacency, n_species, num_inputs);
  int **tables = getTruthTables(adjacency, inter.get(), negation.get(), is_state, num_inputs,
                                num_bits, n_species, n_reactions);
  int *count_bits = get_count_bits(n_species, tables, num_bits);
  int **miniterms = get_truth_tables_index(n_species, tables, num_bits, count_bits);

  out.num_inputs.assign(num_inputs, num_inputs + n_species);
  out.num_bits.assign(num_bits, num_bits + n_species);
  out.count_bits.assign(count_bits, count_bits + n_species);
  out.adjacency = take_rows(adjacency, std::vector<int>(n_species, n_species));
  out.input_index = take_rows(inputs, out.num_inputs);
  out.truth_tables = take_rows(tables, out.num_bits);
  out.miniterm_rows = take_rows(miniterms, out.count_bits);
  out.is_state = take_list(is_state, n_species);
  std::free(num_inputs);
  std::free(num_bits);
  std::free(count_bits);
  return out;
}

}  // namespace network_test

#endif
