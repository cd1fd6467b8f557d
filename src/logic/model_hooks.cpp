// Hooks of the logic model. Its observables are plain scaled states and a
// control switch leaves the state as reached, so all three do nothing.
#include "durvo/logic.h"

extern "C" void durvoRHS_get_OBS(DURVO_model *) {}

extern "C" void durvoRHS_get_sens_OBS(DURVO_model *) {}

extern "C" void durvo_Y_at_tcon(DURVO_model *, N_Vector, double) {}
