// Sum-of-products truth tables of a logic network and the tables derived from
// them. A species is on when any producing reaction fires; a reaction fires
// when its plain inputs are on and its negated inputs are off.
#include <cstdlib>
#include <vector>

#include "durvo/network.h"
#include "int_blocks.h"

namespace {

using durvo::network::allocate_block;
using durvo::network::allocate_zeroed_block;

constexpr int kInputMark = -1;
constexpr int kOutputMark = 1;
constexpr int kNegated = 1;

// How an input enters one producing reaction.
enum InputRole : int { kNotAnInput = 0, kPlainInput = 1, kNegatedInput = -1 };

struct SpeciesLogic {
  std::vector<int> producing_reactions;
  std::vector<int> inputs;  // species numbers, ascending: the input numbering
  // roles[input][reaction number among producing_reactions]
  std::vector<std::vector<int>> roles;
};

SpeciesLogic collect_logic(int species, int **adjMat, int **interMat, int **notMat, int *isState,
                           int *numInputs, int nSpecies, int nReactions) {
  SpeciesLogic logic;
  for (int reaction = 0; reaction < nReactions; ++reaction) {
    if (interMat[species][reaction] == kOutputMark) logic.producing_reactions.push_back(reaction);
  }
  // The list has room for numInputs[species] entries and never grows past it.
  const std::size_t room =
      numInputs[species] > 0 ? static_cast<std::size_t>(numInputs[species]) : 0;
  for (int source = 0; source < nSpecies && logic.inputs.size() < room; ++source) {
    if (adjMat[source][species] == 1) logic.inputs.push_back(source);
  }
  logic.roles.assign(logic.inputs.size(),
                     std::vector<int>(logic.producing_reactions.size(), kNotAnInput));
  if (isState[species] == 0) return logic;
  for (std::size_t input = 0; input < logic.inputs.size(); ++input) {
    const int source = logic.inputs[input];
    for (std::size_t m = 0; m < logic.producing_reactions.size(); ++m) {
      const int reaction = logic.producing_reactions[m];
      if (interMat[source][reaction] != kInputMark) continue;
      logic.roles[input][m] = notMat[source][reaction] == kNegated ? kNegatedInput : kPlainInput;
    }
  }
  return logic;
}

bool reaction_fires(const SpeciesLogic &logic, std::size_t reaction_number, const int *digits) {
  for (std::size_t input = 0; input < logic.inputs.size(); ++input) {
    const int role = logic.roles[input][reaction_number];
    if (role == kPlainInput && digits[input] != 1) return false;
    if (role == kNegatedInput && digits[input] != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" {

int *decimal2binary(int value, int nBits) {
  int *digits = allocate_block<int>(nBits);
  // Truncating division: a negative value gives the negated digits of its
  // magnitude.
  for (int position = nBits - 1; position >= 0; --position) {
    digits[position] = value % 2;
    value /= 2;
  }
  return digits;
}

int **getTruthTables(int **adjMat, int **interMat, int **notMat, int *isState, int *numInputs,
                     int *numBits, int nSpecies, int nReactions) {
  int **truth_tables = allocate_block<int *>(nSpecies);
  for (int species = 0; species < nSpecies; ++species) {
    const SpeciesLogic logic =
        collect_logic(species, adjMat, interMat, notMat, isState, numInputs, nSpecies, nReactions);
    int *table = allocate_zeroed_block<int>(numBits[species]);
    const bool has_inputs = numInputs[species] > 0;
    for (int row = 0; row < numBits[species]; ++row) {
      if (!has_inputs) {
        if (!logic.producing_reactions.empty()) table[row] = 1;
        continue;
      }
      int *digits = decimal2binary(row, numInputs[species]);
      for (std::size_t m = 0; m < logic.producing_reactions.size(); ++m) {
        if (reaction_fires(logic, m, digits)) table[row] = 1;
      }
      std::free(digits);
    }
    truth_tables[species] = table;
  }
  return truth_tables;
}

int *get_count_bits(int nSpecies, int **truthTables, int *numBits) {
  int *count_bits = allocate_block<int>(nSpecies);
  for (int species = 0; species < nSpecies; ++species) {
    int count = 0;
    for (int row = 0; row < numBits[species]; ++row) {
      if (truthTables[species][row] != 0) ++count;
    }
    count_bits[species] = count;
  }
  return count_bits;
}

int **get_truth_tables_index(int nSpecies, int **truthTables, int *numBits, int *countBits) {
  int **index = allocate_block<int *>(nSpecies);
  for (int species = 0; species < nSpecies; ++species) {
    const int room = countBits[species];
    int *miniterms = allocate_zeroed_block<int>(room);
    // A count that does not match the table must not write past the row.
    int filled = 0;
    for (int row = 0; row < numBits[species] && filled < room; ++row) {
      if (truthTables[species][row] != 0) miniterms[filled++] = row;
    }
    index[species] = miniterms;
  }
  return index;
}

int ***get_support_truth_tables(int nSpecies, int *numInputs) {
  int ***support = allocate_block<int **>(nSpecies);
  for (int species = 0; species < nSpecies; ++species) {
    const int inputs = numInputs[species] > 0 ? numInputs[species] : 0;
    const int rows = 1 << inputs;
    int **assignments = allocate_block<int *>(rows);
    for (int row = 0; row < rows; ++row) assignments[row] = decimal2binary(row, inputs);
    support[species] = assignments;
  }
  return support;
}

}  // extern "C"
