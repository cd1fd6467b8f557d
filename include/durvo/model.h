/* The record of one experiment, its run statistics, the integration driver
 * and the per-experiment simulation functions.
 *
 * The field order and the field types of both records are shared with an
 * outside 32-bit runtime: never reorder, insert or retype a field. */
#ifndef DURVO_MODEL_H
#define DURVO_MODEL_H

#include <cvodes/cvodes.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_config.h>

/* The record hands SUNDIALS 6's serial vectors and function types to outside
 * callers, which are built against SUNDIALS 6; another major version may
 * change them without a compile error. */
#if !defined(SUNDIALS_VERSION_MAJOR) || SUNDIALS_VERSION_MAJOR != 6
#error "durvo/model.h needs SUNDIALS 6; sundials_config.h names another major version"
#endif

#include "durvo/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The dense Jacobian slot holds CVODES's Jacobian function type; the older
 * name is kept for callers that use it. */
typedef CVLsJacFn CVDlsDenseJacFn;

typedef struct DURVO_model DURVO_model;

/* Observables hook and observable-sensitivity hook. */
typedef void (*DURVO_obs_fn)(DURVO_model *model);

/* Control-switch hook: called at switching time t with the solver's state
 * vector y; what it writes into y is the state the integrator restarts from. */
typedef void (*DURVO_y_at_tcon_fn)(DURVO_model *model, N_Vector y, double t);

/* Outcome of one integration run. A counter that could not be read is -1. */
typedef struct DURVO_model_stats {
  int flag;
  int sens_on;
  long num_steps;
  long num_rhs_evals;
  long num_lin_solv_setups;
  long num_nonlin_solv_iters;
  long num_nonlin_solv_conv_fails;
  long num_err_test_fails;
  long sens_num_rhs_evals;
  long num_rhs_evals_sens;
  long sens_num_lin_solv_setups;
  long sens_num_nonlin_solv_iters;
  long sens_num_nonlin_solv_conv_fails;
  long sens_num_err_test_fails;
  int n_extra;
  double *extra; /* owned, n_extra values; released with the record */
} DURVO_model_stats;

/* One experiment. Row tables are arrays of row pointers, element [row][col];
 * every array and row is owned by the record: allocate_DURVO_model places
 * them in the record's own heap block, and free_DURVO_model releases that
 * block and the statistics record. Fill the arrays in place; never free or
 * replace one of them on its own. */
struct DURVO_model {
  int n_states;
  int n_observables;
  int *index_observables; /* n_observables, 0-based state indices */
  int exp_num;
  int n_pars;
  int n_opt_pars;
  int n_sens;         /* n_opt_pars + n_opt_ics */
  double *pars;       /* n_pars + n_opt_ics */
  double *opt_pars_a; /* n_opt_pars */
  double *opt_pars_b;
  double *opt_pars_c;
  int *index_opt_pars; /* n_opt_pars, indices into pars */
  double t_0;
  double t_f;
  int n_times;
  double *t_s; /* n_times output times */
  double *y0;  /* n_states */
  int n_opt_ics;
  int *index_opt_ics; /* n_opt_ics, state indices */
  double *opt_ics_a;  /* n_opt_ics */
  double *opt_ics_b;
  double *opt_ics_c;
  int n_stimuli;
  int n_tcon;
  double *t_con;     /* n_tcon switching times */
  double **u;        /* n_stimuli x (n_tcon - 1) */
  double **u_slope;  /* n_stimuli x (n_tcon - 1) */
  double tcon_start; /* start of the control interval integrated */
  int tcon_index;    /* column of u in force */
  CVRhsFn rhs;
  CVDlsDenseJacFn jacobian;
  DURVO_obs_fn obs_function;
  DURVO_obs_fn sens_obs_function;
  DURVO_y_at_tcon_fn y_at_tcon;
  double **sim_states;        /* n_states x n_times */
  double ***sens_states;      /* n_states x n_sens x n_times */
  double **sim_observables;   /* n_observables x n_times */
  double ***sens_observables; /* n_observables x n_sens x n_times */
  double **exp_data;          /* n_observables x n_times, NaN = missing */
  double **data_weight;       /* n_observables x n_times */
  double *obs_scale;          /* n_observables */
  double rtol;
  double atol;
  double max_step_size;
  int max_num_steps;
  int max_error_test_fails;
  int use_jacobian;
  int compute_sens;
  double aux_real;
  int obs_by_function;
  int sens_obs_by_function;
  DURVO_model_stats *stats; /* owned */
};

/* Records. allocate_DURVO_model returns NULL, having kept nothing, when the
 * memory for the record, its arrays and its statistics cannot be had, and
 * when a count the record derives does not fit an int: n_sens =
 * n_opt_pars + n_opt_ics, and the length of pars, n_pars + n_opt_ics, whose
 * last n_opt_ics entries the sensitivity index list names by int. */
DURVO_EXPORT DURVO_model *allocate_DURVO_model(int n_states, int n_observables, int n_pars,
                                               int n_opt_pars, int n_times, int n_opt_ics,
                                               int n_stimuli, int n_tcon, int exp_num);
DURVO_EXPORT void free_DURVO_model(DURVO_model *model);
DURVO_EXPORT void free_DURVO_model_stats(DURVO_model_stats *stats);

/* Integration driver: 1 when every output time was reached, 0 on failure. */
DURVO_EXPORT int simulate_durvo_model(DURVO_model *model);
/* Copies the integrator's counters into model->stats; always 0. */
DURVO_EXPORT int set_simulation_stats(void *cvode_mem, DURVO_model *model);

/* Experiment simulation and observables */
DURVO_EXPORT int simulate_DURVO_model(DURVO_model *model, int compute_sens);
DURVO_EXPORT int simulate_DURVO_model_observables(DURVO_model *model, int compute_sens);
DURVO_EXPORT int get_DURVO_model_sens(DURVO_model *model, int simulate);
DURVO_EXPORT double lsq_DURVO_model(DURVO_model *model);

#ifdef __cplusplus
}
#endif

#endif
