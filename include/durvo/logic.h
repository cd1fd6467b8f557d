/* The logic ODE model: Hill transfer functions, the table-driven right-hand
 * side and its hooks. */
#ifndef DURVO_LOGIC_H
#define DURVO_LOGIC_H

#include "durvo/model.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Codes of an input entry of the logic parameter vector. */
#define INPUT_ON (-1)
#define INPUT_OFF (-2)
/* Largest number of inputs one species block may declare. */
#define MAX_INPUTS 30

DURVO_EXPORT double hill_function(double x, double n, double k);
DURVO_EXPORT double normHill(double x, double n, double k);
DURVO_EXPORT void linear_transfer_function(void);

/* The right-hand side of the variant this library was built with. */
DURVO_EXPORT int durvoRHS(realtype t, N_Vector y, N_Vector ydot, void *user_data);

DURVO_EXPORT void durvoRHS_get_OBS(DURVO_model *model);
DURVO_EXPORT void durvoRHS_get_sens_OBS(DURVO_model *model);
DURVO_EXPORT void durvo_Y_at_tcon(DURVO_model *model, N_Vector y, double t);

#ifdef __cplusplus
}
#endif

#endif
