/*
 * Defines durvoRHS as logic_rhs under derivative inhibition; the realtype argument is ignored.
 */
#include "logic_rhs.hpp"

extern "C" int durvoRHS(realtype, N_Vector y, N_Vector ydot, void *user_data) {
  return durvo::logic_rhs<durvo::Inhibition::derivative>(y, ydot, user_data);
}
