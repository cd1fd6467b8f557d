// A build's right-hand side and the variant its R checks assume, in one
// object, so that a build links both or neither.
#include "logic_jacobian.hpp"
#include "logic_rhs.hpp"

extern "C" int durvoRHS(realtype, N_Vector y, N_Vector ydot, void *user_data) {
  return durvo::logic_rhs<durvo::Inhibition::input>(y, ydot, user_data);
}

durvo::Inhibition durvo::build_rhs_variant() { return Inhibition::input; }

namespace {
// CVODES's difference quotient for durvoRHS, evaluating only what changes.
const bool jacobian_registered =
    durvo::register_rhs_jacobian(durvoRHS, durvo::logic_jacobian<durvo::Inhibition::input>);
}  // namespace
