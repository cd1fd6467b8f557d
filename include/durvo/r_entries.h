/* R .Call entries. Only the R interface layer includes this header. */
#ifndef DURVO_R_ENTRIES_H
#define DURVO_R_ENTRIES_H

#include <Rinternals.h>

#include "durvo/problem.h"

#ifdef __cplusplus
extern "C" {
#endif

DURVO_EXPORT SEXP sim_logic_ode(SEXP model, SEXP experiments, SEXP options, SEXP task);
DURVO_EXPORT DURVO_model *R_DURVOmodelAlloc(SEXP model, SEXP experiments, SEXP options,
                                            int exp_num);
DURVO_EXPORT int getListElement(SEXP list, const char *name);
DURVO_EXPORT SEXP simulation_task(DURVO_problem *problem);
DURVO_EXPORT SEXP sim_obs_task(DURVO_problem *problem);

/* Post-processing entries; not every library build carries them. */
DURVO_EXPORT SEXP get_medians_C(SEXP sims, SEXP n_rows, SEXP n_cols, SEXP n_sims, SEXP n_exps);
DURVO_EXPORT double quick_select(int rank, double *values, int count);
DURVO_EXPORT SEXP countour_ts_C(SEXP sims, SEXP n_levels, SEXP n_times, SEXP n_species, SEXP n_sims,
                                SEXP n_exps);

/* R calls R_init_<file base name> when dyn.load loads a build: it registers
 * the build's SEXP entries above (sim_logic_ode, and get_medians_C and
 * countour_ts_C where the build carries them) with their argument counts and
 * keeps lookup by name for every other name. Each build defines its own. */
DURVO_EXPORT void R_init_velotra(DllInfo *dll);
DURVO_EXPORT void R_init_quensil(DllInfo *dll);
DURVO_EXPORT void R_init_harbinox(DllInfo *dll);
DURVO_EXPORT void R_init_tolvane(DllInfo *dll);
DURVO_EXPORT void R_init_morlade(DllInfo *dll);

#ifdef __cplusplus
}
#endif

#endif
