// Sum-of-products truth tables of a logic network and the tables derived from
// them. A species is on when any producing reaction fires; a reaction fires
// when its plain inputs are on and its negated inputs are off.
#include <cstddef>
#include <cstdlib>

#include "durvo/network.h"
#include "int_blocks.h"

namespace {

using durvo::network::allocate_block;
using durvo::network::allocate_elements;
using durvo::network::allocate_zeroed_block;
using durvo::network::RowBlock;
using durvo::network::WorkBlock;

constexpr int kInputMark = -1;
constexpr int kOutputMark = 1;
constexpr int kNegated = 1;

// How an input enters one producing reaction.
enum InputRole : int { kNotAnInput = 0, kPlainInput = 1, kNegatedInput = -1 };

// Working data of one species, in malloc'd blocks so that a heap that is out
// gives a failure to report rather than an exception.
struct SpeciesLogic {
  WorkBlock<int> producing_reactions;  // ascending
  int n_producing = 0;
  WorkBlock<int> inputs;  // species numbers, ascending: the input numbering
  int n_inputs = 0;
  // The role of each input in each producing reaction, input by input.
  WorkBlock<int> roles;

  std::size_t cell(int input, int reaction_number) const {
    return static_cast<std::size_t>(input) * static_cast<std::size_t>(n_producing) +
           static_cast<std::size_t>(reaction_number);
  }
};

// False when the working data cannot be had.
bool collect_logic(SpeciesLogic &logic, int species, int **adjMat, int **interMat, int **notMat,
                   int *isState, int *numInputs, int nSpecies, int nReactions) {
  int n_producing = 0;
  for (int reaction = 0; reaction < nReactions; ++reaction) {
    if (interMat[species][reaction] == kOutputMark) ++n_producing;
  }
  logic.producing_reactions.reset(allocate_block<int>(n_producing));
  if (!logic.producing_reactions) return false;
  for (int reaction = 0; reaction < nReactions; ++reaction) {
    if (interMat[species][reaction] == kOutputMark) {
      logic.producing_reactions[logic.n_producing++] = reaction;
    }
  }
  // The list has room for numInputs[species] entries and never grows past it.
  const int room = numInputs[species] > 0 ? numInputs[species] : 0;
  logic.inputs.reset(allocate_block<int>(room));
  if (!logic.inputs) return false;
  for (int source = 0; source < nSpecies && logic.n_inputs < room; ++source) {
    if (adjMat[source][species] == 1) logic.inputs[logic.n_inputs++] = source;
  }
  const std::size_t cells =
      static_cast<std::size_t>(logic.n_inputs) * static_cast<std::size_t>(logic.n_producing);
  logic.roles.reset(allocate_elements<int>(cells));
  if (!logic.roles) return false;
  for (std::size_t cell = 0; cell < cells; ++cell) logic.roles[cell] = kNotAnInput;
  if (isState[species] == 0) return true;
  for (int input = 0; input < logic.n_inputs; ++input) {
    const int source = logic.inputs[input];
    for (int m = 0; m < logic.n_producing; ++m) {
      const int reaction = logic.producing_reactions[m];
      if (interMat[source][reaction] != kInputMark) continue;
      logic.roles[logic.cell(input, m)] =
          notMat[source][reaction] == kNegated ? kNegatedInput : kPlainInput;
    }
  }
  return true;
}

bool reaction_fires(const SpeciesLogic &logic, int reaction_number, const int *digits) {
  for (int input = 0; input < logic.n_inputs; ++input) {
    const int role = logic.roles[logic.cell(input, reaction_number)];
    if (role == kPlainInput && digits[input] != 1) return false;
    if (role == kNegatedInput && digits[input] != 0) return false;
  }
  return true;
}

// Releases one species' assignments in get_support_truth_tables: a block of
// rows, one digit array per row.
struct FreeAssignments {
  const int *num_inputs;
  void operator()(int **assignments, int species) const {
    const int rows = 1 << (num_inputs[species] > 0 ? num_inputs[species] : 0);
    for (int row = 0; row < rows; ++row) std::free(assignments[row]);
    std::free(assignments);
  }
};

}  // namespace

extern "C" {

int *decimal2binary(int value, int nBits) {
  int *digits = allocate_block<int>(nBits);
  if (digits == nullptr) return nullptr;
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
  RowBlock<int *> truth_tables(nSpecies);
  if (truth_tables.failed()) return nullptr;
  for (int species = 0; species < nSpecies; ++species) {
    SpeciesLogic logic;
    if (!collect_logic(logic, species, adjMat, interMat, notMat, isState, numInputs, nSpecies,
                       nReactions)) {
      return nullptr;
    }
    int *table = allocate_zeroed_block<int>(numBits[species]);
    if (!truth_tables.take(table)) return nullptr;
    const bool has_inputs = numInputs[species] > 0;
    for (int row = 0; row < numBits[species]; ++row) {
      if (!has_inputs) {
        if (logic.n_producing > 0) table[row] = 1;
        continue;
      }
      const WorkBlock<int> digits(decimal2binary(row, numInputs[species]));
      if (!digits) return nullptr;
      for (int m = 0; m < logic.n_producing; ++m) {
        if (reaction_fires(logic, m, digits.get())) table[row] = 1;
      }
    }
  }
  return truth_tables.release();
}

int *get_count_bits(int nSpecies, int **truthTables, int *numBits) {
  int *count_bits = allocate_block<int>(nSpecies);
  if (count_bits == nullptr) return nullptr;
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
  RowBlock<int *> index(nSpecies);
  if (index.failed()) return nullptr;
  for (int species = 0; species < nSpecies; ++species) {
    const int room = countBits[species];
    int *miniterms = allocate_zeroed_block<int>(room);
    if (!index.take(miniterms)) return nullptr;
    // A count that does not match the table must not write past the row.
    int filled = 0;
    for (int row = 0; row < numBits[species] && filled < room; ++row) {
      if (truthTables[species][row] != 0) miniterms[filled++] = row;
    }
  }
  return index.release();
}

int ***get_support_truth_tables(int nSpecies, int *numInputs) {
  RowBlock<int **, FreeAssignments> support(nSpecies, FreeAssignments{numInputs});
  if (support.failed()) return nullptr;
  for (int species = 0; species < nSpecies; ++species) {
    const int inputs = numInputs[species] > 0 ? numInputs[species] : 0;
    const int rows = 1 << inputs;
    RowBlock<int *> assignments(rows);
    if (assignments.failed()) return nullptr;
    for (int row = 0; row < rows; ++row) {
      if (!assignments.take(decimal2binary(row, inputs))) return nullptr;
    }
    support.take(assignments.release());
  }
  return support.release();
}

}  // extern "C"
