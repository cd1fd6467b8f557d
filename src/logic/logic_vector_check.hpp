// Walks a logic parameter vector block by block, the way the right-hand
// side does, and tells whether the right-hand side can read it without
// leaving the vector, its fixed store of inputs or the control table.
#ifndef DURVO_SRC_LOGIC_LOGIC_VECTOR_CHECK_HPP
#define DURVO_SRC_LOGIC_LOGIC_VECTOR_CHECK_HPP

#include <cstddef>

#include "logic_layout.hpp"

namespace durvo {

// The control rows that the right-hand side will read, all in column 0.
struct ControlReads {
  bool any;             // false: u is never read
  int highest_row;      // largest row read
  int reading_species;  // 0-based species whose block reads highest_row
  int reading_input;    // its input entry (input inhibition), else -1
};

// Checks x[0 .. n_pars-1] for n_states species blocks. On failure writes a
// message naming the model list's element "x" into message.
bool check_logic_vector(const double *x, long long n_pars, int n_states, Inhibition variant,
                        ControlReads *reads, char *message, std::size_t message_size);

}  // namespace durvo

#endif
