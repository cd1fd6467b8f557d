// The two tasks of sim_logic_ode: one evaluation of the problem turned into
// a fresh R object.
#include <Rinternals.h>

#include <cfloat>
#include <cmath>

#include "durvo/r_entries.h"

extern "C" {

SEXP simulation_task(DURVO_problem *problem) {
  const double value = eval_DURVO_problem_LSQ(problem);
  SEXP result = Rf_protect(Rf_allocVector(REALSXP, 1));
  // A failed experiment leaves DBL_MAX or more, or NaN.
  REAL(result)[0] = (std::isnan(value) || value >= DBL_MAX) ? R_PosInf : value;
  Rf_unprotect(1);
  return result;
}

SEXP sim_obs_task(DURVO_problem *problem) {
  // Allocated before the evaluation, as the result that it fills.
  SEXP observables = Rf_protect(Rf_allocVector(VECSXP, problem->n_models));
  eval_DURVO_problem_LSQ(problem);
  for (int i = 0; i < problem->n_models; ++i) {
    const DURVO_model *model = problem->models[i];
    // Stored in the protected list at once: one protection per matrix would
    // overflow R's protection stack for very many experiments.
    SEXP matrix = Rf_allocMatrix(REALSXP, model->n_times, model->n_observables);
    SET_VECTOR_ELT(observables, i, matrix);
    double *entries = REAL(matrix);
    for (int o = 0; o < model->n_observables; ++o)
      for (int t = 0; t < model->n_times; ++t)
        entries[static_cast<R_xlen_t>(o) * model->n_times + t] = model->sim_observables[o][t];
  }
  Rf_unprotect(1);
  return observables;
}

}  // extern "C"
