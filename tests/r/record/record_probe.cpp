// Test-only .Call entry: builds one record with R_DURVOmodelAlloc and hands
// its fields back to R, so the suites can read what the entry stored.
#include <Rinternals.h>

#include "durvo/r_entries.h"

namespace {

// Copies the values into a fresh R vector, so the result does not depend on the record's lifetime;
// a count of 0 gives an empty vector. It is returned unprotected: the caller must store it in a
// protected object before anything else allocates.
SEXP doubles(const double *values, int count) {
  SEXP vector = Rf_allocVector(REALSXP, count);
  for (int i = 0; i < count; ++i) REAL(vector)[i] = values[i];
  return vector;
}

}  // namespace

extern "C" DURVO_EXPORT SEXP durvo_record_probe(SEXP model, SEXP experiments, SEXP options,
                                                SEXP exp_num) {
  DURVO_model *record = R_DURVOmodelAlloc(model, experiments, options, INTEGER(exp_num)[0]);
  // Each name's position is the index used by the SET_VECTOR_ELT calls below, so a new field needs
  // both in step. Rf_mkNamed takes the length from the closing empty string.
  const char *names[] = {"exp_num",
                         "index_observables",
                         "obs_by_function",
                         "sens_obs_by_function",
                         "pars",
                         "t_0",
                         "t_f",
                         "t_s",
                         "y0",
                         "t_con",
                         "u",
                         "exp_data",
                         "settings",
                         ""};
  SEXP result = Rf_protect(Rf_mkNamed(VECSXP, names));
  SET_VECTOR_ELT(result, 0, Rf_ScalarInteger(record->exp_num));
  // Stored in the protected list before it is filled, which keeps it reachable through later
  // allocations; u and data below follow the same order.
  SEXP index = Rf_allocVector(INTSXP, record->n_observables);
  SET_VECTOR_ELT(result, 1, index);
  for (int o = 0; o < record->n_observables; ++o) INTEGER(index)[o] = record->index_observables[o];
  SET_VECTOR_ELT(result, 2, Rf_ScalarInteger(record->obs_by_function));
  SET_VECTOR_ELT(result, 3, Rf_ScalarInteger(record->sens_obs_by_function));
  SET_VECTOR_ELT(result, 4, doubles(record->pars, record->n_pars));
  SET_VECTOR_ELT(result, 5, Rf_ScalarReal(record->t_0));
  SET_VECTOR_ELT(result, 6, Rf_ScalarReal(record->t_f));
  SET_VECTOR_ELT(result, 7, doubles(record->t_s, record->n_times));
  SET_VECTOR_ELT(result, 8, doubles(record->y0, record->n_states));
  SET_VECTOR_ELT(result, 9, doubles(record->t_con, record->n_tcon));
  // n_tcon times bound n_tcon - 1 intervals, so 4 times give 3 values per row. With 0 or 1 times
  // there is none, and the guard keeps a count of -1 from reaching doubles().
  const int intervals = record->n_tcon > 1 ? record->n_tcon - 1 : 0;
  SEXP u = Rf_allocVector(VECSXP, record->n_stimuli);
  SET_VECTOR_ELT(result, 10, u);
  for (int r = 0; r < record->n_stimuli; ++r)
    SET_VECTOR_ELT(u, r, doubles(record->u[r], intervals));
  SEXP data = Rf_allocVector(VECSXP, record->n_observables);
  SET_VECTOR_ELT(result, 11, data);
  for (int o = 0; o < record->n_observables; ++o)
    SET_VECTOR_ELT(data, o, doubles(record->exp_data[o], record->n_times));
  // The integer limits are cast so that all five settings fit one double vector; R reads them by
  // position.
  const double settings[] = {record->rtol, record->atol, record->max_step_size,
                             static_cast<double>(record->max_num_steps),
                             static_cast<double>(record->max_error_test_fails)};
  SET_VECTOR_ELT(result, 12, doubles(settings, 5));
  // Everything in result is a copy by now, so the record can go.
  free_DURVO_model(record);
  Rf_unprotect(1);
  return result;
}
