/* Test layer, not the toolbox runtime: what the stand-in libSharedDURVO
 * reads from prhs and writes to plhs when it serves a plug-in's call.
 *
 * Inputs (real matrices, read in column-major order):
 *   prhs[0]  pars, PSEUDO_N_PARS values in the plug-in's parameter layout
 *   prhs[1]  y0, PSEUDO_N_STATES initial levels
 *   prhs[2]  t_s, n_times >= 1 ascending output times; t_s[0] is the start
 *   prhs[3]  t_con, n_tcon >= 2 ascending switching times enclosing t_s
 *   prhs[4]  u, PSEUDO_N_CONTROLS x (n_tcon - 1) control values
 *   prhs[5]  u_slope, the same shape, control slopes
 *   prhs[6]  optional: rtol, atol and optionally max_num_steps
 * Outputs:
 *   plhs[0]  PSEUDO_N_STATES x n_times states at the output times (0 x 0
 *            when the inputs were refused)
 *   plhs[1]  when nlhs >= 2: 1 x 1 status, STAND_IN_OK, STAND_IN_FAILED
 *            (the integration failed; columns not reached are NaN) or
 *            STAND_IN_BAD_INPUT (a message went to standard error) */
#ifndef DURVO_MEX_TESTING_STAND_IN_RUNTIME_H
#define DURVO_MEX_TESTING_STAND_IN_RUNTIME_H

#include "pseudo_model.h"
#include "stand_in_arrays.h"

#define STAND_IN_N_INPUTS 6
#define STAND_IN_OK 1.0
#define STAND_IN_FAILED 0.0
#define STAND_IN_BAD_INPUT (-1.0)

#endif
