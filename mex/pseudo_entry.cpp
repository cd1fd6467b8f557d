/* The MEX entry and the model's hooks. MATLAB's call, with the model's
 * callbacks in the order of the record's callback slots, goes to the
 * toolbox runtime, which serves it. */
#include "mex_interface.h"
#include "pseudo_model.h"

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  (void)run_mexFunction(nlhs, plhs, nrhs, prhs, durvoRHS, durvoRHS_get_OBS, durvoRHS_get_sens_OBS,
                        durvo_Y_at_tcon);
}

/* The observables are the runtime's business and a control switch leaves
 * the state as reached: the hooks do nothing. */
extern "C" void durvoRHS_get_OBS(DURVO_model *) {}

extern "C" void durvoRHS_get_sens_OBS(DURVO_model *) {}

extern "C" void durvo_Y_at_tcon(DURVO_model *, N_Vector, double) {}
