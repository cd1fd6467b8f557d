// Network structure derived from the interaction matrix: who feeds whom, the
// states, their input counts and input lists.
#include "durvo/network.h"
#include "int_blocks.h"

namespace {

using durvo::network::allocate_block;
using durvo::network::allocate_zeroed_block;
using durvo::network::RowBlock;

// Marks in interMat, whose rows are species and columns reactions; other values count as neither
// input nor output.
constexpr int kInputMark = -1;
constexpr int kOutputMark = 1;

bool column_has_edge(int **adjMat, int nSpecies, int target) {
  for (int source = 0; source < nSpecies; ++source) {
    if (adjMat[source][target] != 0) return true;
  }
  return false;
}

int count_column_edges(int **adjMat, int nSpecies, int target) {
  int count = 0;
  for (int source = 0; source < nSpecies; ++source) {
    if (adjMat[source][target] != 0) ++count;
  }
  return count;
}

}  // namespace

extern "C" {

// Sets adjacency[source][target] to 1 when some reaction marks source as input and target as
// output. A reaction column (-1, -1, 1) sets [0][2] and [1][2]; further reactions with the same
// pair store 1 again. One cell holds one mark, so the diagonal stays 0. The caller frees the rows,
// then the block.
int **getAdjacencyMatrix(int **interMat, int nSpecies, int nReactions) {
  RowBlock<int *> rows(nSpecies);
  if (rows.failed()) return nullptr;
  for (int source = 0; source < nSpecies; ++source) {
    // Rows start zeroed because the loops below only ever write ones.
    if (!rows.take(allocate_zeroed_block<int>(nSpecies))) return nullptr;
  }
  int **adjacency = rows.get();
  for (int target = 0; target < nSpecies; ++target) {
    for (int reaction = 0; reaction < nReactions; ++reaction) {
      if (interMat[target][reaction] != kOutputMark) continue;
      for (int source = 0; source < nSpecies; ++source) {
        if (interMat[source][reaction] == kInputMark) adjacency[source][target] = 1;
      }
    }
  }
  return rows.release();
}

// A species is a state, flagged 1, when its column has an edge; one without incoming edges gets 0.
int *findStates(int **adjMat, int nSpecies) {
  int *is_state = allocate_block<int>(nSpecies);
  if (is_state == nullptr) return nullptr;
  for (int species = 0; species < nSpecies; ++species) {
    is_state[species] = column_has_edge(adjMat, nSpecies, species) ? 1 : 0;
  }
  return is_state;
}

// Counts nonzero entries and does not sum them, so an entry of 2 is still one input.
int *getNumInputs(int **adjMat, int nSpecies) {
  int *num_inputs = allocate_block<int>(nSpecies);
  if (num_inputs == nullptr) return nullptr;
  for (int species = 0; species < nSpecies; ++species) {
    num_inputs[species] = count_column_edges(adjMat, nSpecies, species);
  }
  return num_inputs;
}

// Numbers the states from 0 in species order, by the same test as findStates. Columns with no
// edge, an edge, an edge give -1, 0, 1.
int *getStateIndex(int **adjMat, int nSpecies) {
  int *state_index = allocate_block<int>(nSpecies);
  if (state_index == nullptr) return nullptr;
  int next_state = 0;
  for (int species = 0; species < nSpecies; ++species) {
    state_index[species] = column_has_edge(adjMat, nSpecies, species) ? next_state++ : -1;
  }
  return state_index;
}

// One table row per on/off combination of the inputs: 3 inputs give 8, none gives 1. Counts must
// stay below 31 for the shift to fit an int.
int *getNumBits(int *numInputs, int nSpecies) {
  int *num_bits = allocate_block<int>(nSpecies);
  if (num_bits == nullptr) return nullptr;
  for (int species = 0; species < nSpecies; ++species) {
    num_bits[species] = numInputs[species] > 0 ? 1 << numInputs[species] : 1;
  }
  return num_bits;
}

// Lists each target's sources in ascending order: column (1, 0, 1) with room for 2 gives {0, 2}.
int **get_input_index(int **adjMat, int nSpecies, int *numInputs) {
  RowBlock<int *> input_index(nSpecies);
  if (input_index.failed()) return nullptr;
  for (int target = 0; target < nSpecies; ++target) {
    const int room = numInputs[target];
    int *inputs = allocate_zeroed_block<int>(room);
    if (!input_index.take(inputs)) return nullptr;
    // The row has room for numInputs[target] entries; a count that does not
    // match the column must not write past it.
    int filled = 0;
    for (int source = 0; source < nSpecies && filled < room; ++source) {
      if (adjMat[source][target] != 0) inputs[filled++] = source;
    }
  }
  return input_index.release();
}

}  // extern "C"
