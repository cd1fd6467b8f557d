/*
 * Walks the vector one species block at a time and stops at the first fault, leaving a message in
 * the caller's buffer. A block's start is the sum of the lengths before it, so a block has to pass
 * before the next one can be located. The walk also gathers the highest control row read, which
 * covers the whole vector only when the result is true.
 */
#include "logic_vector_check.hpp"

#include <cmath>
#include <cstdio>

#include "durvo/logic.h"

namespace durvo {

namespace {

// Expects a value that has already failed std::isfinite; a finite positive one would come out as
// "Inf".
const char *non_finite_name(double value) {
  if (std::isnan(value)) return "NaN";
  return value > 0 ? "Inf" : "-Inf";
}

// The strict comparison keeps the first reader of a row: if inputs 0 and 2 both read row 4, input
// 0 is the one recorded.
void note_read(ControlReads *reads, int row, int species, int input) {
  if (!reads->any || row > reads->highest_row) {
    reads->any = true;
    reads->highest_row = row;
    reads->reading_species = species;
    reads->reading_input = input;
  }
}

}  // namespace

bool check_logic_vector(const double *x, long long n_pars, int n_states, Inhibition variant,
                        ControlReads *reads, char *message, std::size_t message_size) {
  *reads = ControlReads{false, -1, -1, -1};
  long long block = 0;
  // Positions in messages count from 1, as x[i] does in R.
  for (int species = 0; species < n_states; ++species) {
    SpeciesBlock species_block{};
    const BlockFit fit = read_species_block(x, n_pars, block, &species_block);
    // Has to come before x[block] is read, since here that position lies outside the vector.
    if (fit == BlockFit::past_end) {
      std::snprintf(message, message_size,
                    "model: \"x\" has %lld values and ends before the block of species %d "
                    "(of %d), which would start at x[%lld]",
                    n_pars, species + 1, n_states, block + 1);
      return false;
    }
    const double count_value = x[block];
    // Tested ahead of too_many, so that a NaN or infinite count is named as such and not printed
    // as a number of inputs.
    if (!std::isfinite(count_value)) {
      std::snprintf(message, message_size,
                    "model: \"x\"[%lld], the input count of species %d, is %s", block + 1,
                    species + 1, non_finite_name(count_value));
      return false;
    }
    if (fit == BlockFit::too_many) {
      std::snprintf(message, message_size,
                    "model: \"x\"[%lld]: species %d declares %.17g inputs; at most %d are "
                    "supported",
                    block + 1, species + 1, count_value, MAX_INPUTS);
      return false;
    }
    const int n_inputs = species_block.n_inputs;
    const long long length = species_block.length;
    // Here block + length is already the last position counted from 1: a block at 5 of length 4 is
    // reported as x[6] to x[9].
    if (fit == BlockFit::runs_past_end) {
      std::snprintf(message, message_size,
                    "model: \"x\" has %lld values, but the block of species %d (%d input%s) "
                    "takes x[%lld] to x[%lld]",
                    n_pars, species + 1, n_inputs, n_inputs == 1 ? "" : "s", block + 1,
                    block + length);
      return false;
    }
    for (int input = 0; input < n_inputs; ++input) {
      const long long entry = input_entry_position(block, input);
      const double index_value = x[entry];
      if (!std::isfinite(index_value)) {
        std::snprintf(message, message_size,
                      "model: \"x\"[%lld], the index of input %d of species %d, is %s", entry + 1,
                      input + 1, species + 1, non_finite_name(index_value));
        return false;
      }
      int state = 0;
      if (!truncate_input_index(index_value, n_states, &state)) {
        std::snprintf(message, message_size,
                      "model: \"x\"[%lld], the index of input %d of species %d, is %.17g; an "
                      "input is %d (off), %d (on) or a 0-based state index from 0 to %d",
                      entry + 1, input + 1, species + 1, index_value, INPUT_OFF, INPUT_ON,
                      n_states - 1);
        return false;
      }
      // The rows the right-hand side reads: the input species' own row
      // under input inhibition, the species' row under derivative
      // inhibition (once, for a species with inputs).
      if (state >= 0 && variant == Inhibition::input) note_read(reads, state, species, input);
    }
    // The row belongs to the species and not to one input, hence -1 for the input. Rows rise with
    // species, so the last species with inputs ends up recorded.
    if (n_inputs > 0 && variant == Inhibition::derivative) note_read(reads, species, species, -1);
    block += length;
  }
  return true;
}

}  // namespace durvo
