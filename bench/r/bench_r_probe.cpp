// Linked into bench_velotra.so only: the link wraps eval_DURVO_problem_LSQ,
// allocate_DURVO_model, allocate_DURVO_problem, free_DURVO_problem and the
// two tasks (--wrap), so the time a sim_logic_ode call spends in each is
// measured inside the very call, and R reads it with two .Call entries.
#include <Rinternals.h>

#include <atomic>
#include <chrono>

#include "durvo/problem.h"

namespace {
double evaluation_seconds = 0.0;
double building_seconds = 0.0;
double releasing_seconds = 0.0;
double task_seconds = 0.0;  // the tasks, their evaluation included
std::atomic<bool> building{false};
double building_since = 0.0;  // written by a call's first record allocation only

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

extern "C" {

double __real_eval_DURVO_problem_LSQ(DURVO_problem *problem);

double __wrap_eval_DURVO_problem_LSQ(DURVO_problem *problem) {
  const double start = now();
  const double value = __real_eval_DURVO_problem_LSQ(problem);
  evaluation_seconds += now() - start;
  return value;
}

DURVO_model *__real_allocate_DURVO_model(int n_states, int n_observables, int n_pars,
                                         int n_opt_pars, int n_times, int n_opt_ics, int n_stimuli,
                                         int n_tcon, int exp_num);
void __real_free_DURVO_problem(DURVO_problem *problem);

DURVO_problem *__real_allocate_DURVO_problem(int n_models, DURVO_model **models);

// Building the records, which the team does: from the first
// allocate_DURVO_model of a call, on whichever thread, to the
// allocate_DURVO_problem that follows on the calling thread, wall clock.
DURVO_model *__wrap_allocate_DURVO_model(int n_states, int n_observables, int n_pars,
                                         int n_opt_pars, int n_times, int n_opt_ics, int n_stimuli,
                                         int n_tcon, int exp_num) {
  if (!building.exchange(true)) building_since = now();
  return __real_allocate_DURVO_model(n_states, n_observables, n_pars, n_opt_pars, n_times,
                                     n_opt_ics, n_stimuli, n_tcon, exp_num);
}

DURVO_problem *__wrap_allocate_DURVO_problem(int n_models, DURVO_model **models) {
  if (building.exchange(false)) building_seconds += now() - building_since;
  return __real_allocate_DURVO_problem(n_models, models);
}

// Releasing them, on the calling thread.
void __wrap_free_DURVO_problem(DURVO_problem *problem) {
  const double start = now();
  __real_free_DURVO_problem(problem);
  releasing_seconds += now() - start;
}

SEXP __real_simulation_task(DURVO_problem *problem);
SEXP __real_sim_obs_task(DURVO_problem *problem);

SEXP __wrap_simulation_task(DURVO_problem *problem) {
  const double start = now();
  SEXP result = __real_simulation_task(problem);
  task_seconds += now() - start;
  return result;
}

SEXP __wrap_sim_obs_task(DURVO_problem *problem) {
  const double start = now();
  SEXP result = __real_sim_obs_task(problem);
  task_seconds += now() - start;
  return result;
}

// The steady clock, in seconds.
DURVO_EXPORT SEXP bench_r_probe_now(void) { return Rf_ScalarReal(now()); }

// Seconds spent in eval_DURVO_problem_LSQ, in building the records, in the
// task's result around its evaluation and in releasing the records, since
// the last call; resets all four.
DURVO_EXPORT SEXP bench_r_probe_take(void) {
  SEXP seconds = Rf_allocVector(REALSXP, 4);
  REAL(seconds)[0] = evaluation_seconds;
  REAL(seconds)[1] = building_seconds;
  REAL(seconds)[2] = task_seconds - evaluation_seconds;
  REAL(seconds)[3] = releasing_seconds;
  evaluation_seconds = 0.0;
  building_seconds = 0.0;
  releasing_seconds = 0.0;
  task_seconds = 0.0;
  return seconds;
}
}
