/* Derivative-free local search minimiser. */
#ifndef DURVO_DHC_H
#define DURVO_DHC_H

#include "durvo/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef double (*dhc_objective_fn)(int n_vars, double *point);

/* Minimises objective from the start point in x_best; leaves the best point
 * there and returns its value. The three work arrays hold n_vars doubles;
 * they are the caller's, and the search asks nothing of the heap. */
DURVO_EXPORT double dhc(int n_vars, double *x_best, double *accumulated_move,
                        double *extrapolation_move, double *trial_point, dhc_objective_fn objective,
                        double initial_step, double min_step);

#ifdef __cplusplus
}
#endif

#endif
