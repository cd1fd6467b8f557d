/* The plug-in's generated 26-species model and its hooks. Nothing here is
 * exported: the runtime receives these functions as pointers from
 * mexFunction. */
#ifndef DURVO_MEX_PSEUDO_MODEL_H
#define DURVO_MEX_PSEUDO_MODEL_H

#include "durvo/model.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sizes the runtime must provide: state vectors of PSEUDO_N_STATES entries,
 * pars of at least PSEUDO_N_PARS values, u and u_slope of at least
 * PSEUDO_N_CONTROLS rows, and tcon_index naming one of their columns. */
#define PSEUDO_N_STATES 26
#define PSEUDO_N_PARS 120
#define PSEUDO_N_CONTROLS 28

/* Writes ydot[0] to ydot[25] and returns 0; returns -1 and writes nothing
 * when the record's tcon_index names no column (negative). */
int durvoRHS(realtype t, N_Vector y, N_Vector ydot, void *user_data);
double multilinearOr3(double a, double b, double c);

void durvoRHS_get_OBS(DURVO_model *model);
void durvoRHS_get_sens_OBS(DURVO_model *model);
void durvo_Y_at_tcon(DURVO_model *model, N_Vector y, double t);

#ifdef __cplusplus
}
#endif

#endif
