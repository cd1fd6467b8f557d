/* The record over all experiments of one evaluation, the decision-vector
 * scatter, the failed-run store and the parallel objectives. */
#ifndef DURVO_PROBLEM_H
#define DURVO_PROBLEM_H

#include "durvo/model.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DURVO_problem {
  int n_models;
  DURVO_model **models; /* the caller's array; records owned */
  int n_x;
  int n_opt_ics_total;
  int n_opt_pars;
  int n_data;
  double *current_x; /* n_x */
  double *x_a;       /* n_x */
  double *x_a_copy;  /* n_x */
  double *x_b;       /* n_x */
  double *x_c;       /* n_x */
  int n_fails;
  int n_stat_fails;
  int max_stat_fails;
  DURVO_model_stats **stat_fails; /* n_stat_fails, owned; oldest first */
  int aux_int_1;
  double aux_real_1;
  int aux_int_2;
  double aux_real_2;
  int aux_int_3;
  int aux_int_4;
  int aux_int_5;
  int nthreads; /* 0 leaves the team size to OpenMP */
} DURVO_problem;

/* allocate_DURVO_problem returns NULL, having kept nothing (the models stay
 * the caller's), when the memory for the record and its decision-vector
 * arrays cannot be had, and when the decision vector's length, n_opt_pars +
 * the sum of the models' n_opt_ics, or that sum itself does not fit an int. */
DURVO_EXPORT DURVO_problem *allocate_DURVO_problem(int n_models, DURVO_model **models);
DURVO_EXPORT void free_DURVO_problem(DURVO_problem *problem);
DURVO_EXPORT void set_DURVO_problem_pars(double *x, DURVO_problem *problem);
DURVO_EXPORT void set_DURVO_problem_rhs(DURVO_problem *problem, CVRhsFn rhs,
                                        DURVO_y_at_tcon_fn y_at_tcon);
DURVO_EXPORT void set_DURVO_problem_obs_function(DURVO_problem *problem, DURVO_obs_fn obs_function,
                                                 DURVO_obs_fn sens_obs_function);
/* Counts a failed run in n_fails (which stops at INT_MAX) and moves the
 * model's statistics record into the store; when the memory for the model's
 * new record or for the larger store cannot be had, the record stays with
 * the model, as it does once the store is full. */
DURVO_EXPORT void handle_DURVO_problem_stat_fails(int exp_index, DURVO_problem *problem);

DURVO_EXPORT double eval_DURVO_problem_LSQ(DURVO_problem *problem);
DURVO_EXPORT double eval_DURVO_problem_LLK(DURVO_problem *problem);

#ifdef __cplusplus
}
#endif

#endif
