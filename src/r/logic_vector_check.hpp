// Walks a logic parameter vector block by block, the way the right-hand
// side does, and tells whether the right-hand side can read it without
// leaving the vector, its fixed store of inputs or the control table.
#ifndef DURVO_LOGIC_VECTOR_CHECK_HPP
#define DURVO_LOGIC_VECTOR_CHECK_HPP

#include <cstddef>

namespace durvo_r {

// Where the build's right-hand side reads control values.
enum class RhsVariant {
  input_inhibition,      // row of the input species, for every input naming a state
  derivative_inhibition  // row of the species itself, for every species with inputs
};

// The control rows that the right-hand side will read, all in column 0.
struct ControlReads {
  bool any;             // false: u is never read
  int highest_row;      // largest row read
  int reading_species;  // 0-based species whose block reads highest_row
  int reading_input;    // its input entry (input-inhibition), else -1
};

// Checks x[0 .. n_pars-1] for n_states species blocks. On failure writes a
// message naming the model list's element "x" into message.
bool check_logic_vector(const double *x, long long n_pars, int n_states, RhsVariant variant,
                        ControlReads *reads, char *message, std::size_t message_size);

// The variant of the right-hand side linked into this build.
RhsVariant build_rhs_variant();

}  // namespace durvo_r

#endif
