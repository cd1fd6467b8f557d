// Builds that link durvo_rhs_input_inhibition link this object.
#include "logic_vector_check.hpp"

durvo_r::RhsVariant durvo_r::build_rhs_variant() { return RhsVariant::input_inhibition; }
