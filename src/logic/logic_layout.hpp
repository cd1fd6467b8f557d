// The layout of the logic parameter vector: one species block per state, in
// state order,
//   [n_inputs, (input_index, k, n) x n_inputs, 2^n_inputs table values, tau],
// or [n_inputs, tau] when n_inputs truncates to 0 or less. The right-hand side
// and the checker of vectors coming from R both walk the vector through these
// functions, so that a vector the checker accepts is one the right-hand side
// reads without leaving it.
#ifndef DURVO_SRC_LOGIC_LOGIC_LAYOUT_HPP
#define DURVO_SRC_LOGIC_LOGIC_LAYOUT_HPP

#include "durvo/logic.h"

namespace durvo {

enum class Inhibition {
  input,      // a control scales the level of a species where it is an input
  derivative  // a control scales the derivative of the species itself
};

// The variant of the durvoRHS that this build links. Each right-hand-side
// object defines it beside its durvoRHS, so the two cannot disagree.
Inhibition build_rhs_variant();

// Counts arrive as doubles and are truncated toward zero. Values beyond the
// range of int (and NaN) would make the plain cast undefined, so they are
// classified before casting: anything below 1 is a block without inputs
// (count 0); anything that would truncate above MAX_INPUTS, NaN and +inf
// included, is refused (false).
inline bool truncate_input_count(double value, int *count) {
  if (value < 1.0) {  // includes -inf; truncates to 0 or less
    *count = 0;
    return true;
  }
  if (!(value < MAX_INPUTS + 1.0)) return false;
  *count = static_cast<int>(value);
  return true;
}

// An input code truncates to INPUT_OFF, INPUT_ON or a state index exactly
// when it lies strictly between -3 and n_states; anything else (NaN
// included) names no state that could be read.
inline bool truncate_input_index(double value, int n_states, int *index) {
  if (!(value > -3.0 && value < static_cast<double>(n_states))) return false;
  *index = static_cast<int>(value);
  return true;
}

// Positions inside the block that starts at `start`.
inline long long input_entry_position(long long start, int input) {
  return start + 1 + 3LL * input;
}
inline long long truth_table_position(long long start, int n_inputs) {
  return start + 1 + 3LL * n_inputs;
}
inline int truth_table_rows(int n_inputs) { return 1 << n_inputs; }
// The table is followed by tau, which closes the block.
inline long long species_block_length(int n_inputs) {
  return n_inputs == 0 ? 2 : 2 + 3LL * n_inputs + (1LL << n_inputs);
}

struct SpeciesBlock {
  int n_inputs;      // truncated count, 0 to MAX_INPUTS
  long long length;  // entries, count and tau included
};

enum class BlockFit {
  fits,           // the whole block lies inside the vector
  past_end,       // the block would start at or after the end of the vector
  too_many,       // the count declares more than MAX_INPUTS inputs (or is NaN or +inf)
  runs_past_end,  // the block starts inside the vector but does not end there
};

// Reads the count of the block at `start` of pars[0 .. n_pars-1]. The block
// is filled unless the result is past_end or too_many.
inline BlockFit read_species_block(const double *pars, long long n_pars, long long start,
                                   SpeciesBlock *block) {
  if (start >= n_pars) return BlockFit::past_end;
  int n_inputs = 0;
  if (!truncate_input_count(pars[start], &n_inputs)) return BlockFit::too_many;
  block->n_inputs = n_inputs;
  block->length = species_block_length(n_inputs);
  return block->length > n_pars - start ? BlockFit::runs_past_end : BlockFit::fits;
}

}  // namespace durvo

#endif
