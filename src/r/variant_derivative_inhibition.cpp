// Builds that link durvo_rhs_derivative_inhibition link this object.
#include "logic_vector_check.hpp"

durvo_r::RhsVariant durvo_r::build_rhs_variant() { return RhsVariant::derivative_inhibition; }
