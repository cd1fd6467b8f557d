// The .Call entry sim_logic_ode: checks the model, experiment and option
// lists, builds one record per experiment and one problem over them, runs the
// task and releases everything before it returns.
//
// R errors jump out with longjmp, past any C++ destructor. So every check
// runs first and only fills plain structs and a message buffer; records are
// built only from checked input, and once they exist the task runs under
// R_ExecWithCleanup, which releases them on every way out.
#include <Rinternals.h>

#include <cstdlib>

#include "durvo/logic.h"
#include "durvo/r_entries.h"
#include "input_check.hpp"

namespace {

using durvo_r::ErrorText;
using durvo_r::ExperimentInput;
using durvo_r::ModelInput;
using durvo_r::OptionInput;

// A record from checked input: every copy below stays within the R vectors
// and the record's arrays.
DURVO_model *build_model(const ModelInput &model, const OptionInput &options,
                         const ExperimentInput &input, int exp_num) {
  DURVO_model *record =
      allocate_DURVO_model(model.n_states, input.n_observables, model.n_pars, 0, input.n_times, 0,
                           model.n_stimuli, input.n_tcon, exp_num);
  if (input.observables_by_function) {
    record->obs_by_function = 1;
    record->sens_obs_by_function = 1;
  } else {
    const int *numbers = INTEGER(input.index_observables);
    for (int o = 0; o < input.n_observables; ++o) record->index_observables[o] = numbers[o] - 1;
  }
  const double *x = REAL(model.x);
  for (int k = 0; k < model.n_pars; ++k) record->pars[k] = x[k];
  record->t_0 = input.t_0;
  record->t_f = input.t_f;
  const double *t_s = REAL(input.t_s);
  for (int k = 0; k < input.n_times; ++k) record->t_s[k] = t_s[k];
  const double *y0 = REAL(input.y0);
  for (int s = 0; s < model.n_states; ++s) record->y0[s] = y0[s];
  const double *t_con = REAL(input.t_con);
  for (int k = 0; k < input.n_tcon; ++k) record->t_con[k] = t_con[k];
  const int intervals = input.n_tcon - 1;
  const double *u = REAL(input.u);
  for (int r = 0; r < model.n_stimuli; ++r)
    for (int j = 0; j < intervals; ++j)
      record->u[r][j] = u[static_cast<R_xlen_t>(r) * intervals + j];
  const double *data = REAL(input.exp_data);
  for (int o = 0; o < input.n_observables; ++o)
    for (int t = 0; t < input.n_times; ++t)
      record->exp_data[o][t] = data[static_cast<R_xlen_t>(o) * input.n_times + t];
  record->rtol = options.rtol;
  record->atol = options.atol;
  record->max_step_size = options.max_step_size;
  record->max_num_steps = options.max_num_steps;
  record->max_error_test_fails = options.max_error_test_fails;
  return record;
}

// What the task needs, and what must be released whichever way it ends.
struct TaskRun {
  durvo_r::Task task;
  DURVO_problem *problem;
  DURVO_model **models;
};

SEXP run_task(void *data) {
  const TaskRun *run = static_cast<const TaskRun *>(data);
  if (run->task == durvo_r::Task::lsq) return simulation_task(run->problem);
  return sim_obs_task(run->problem);
}

void release_task(void *data) {
  TaskRun *run = static_cast<TaskRun *>(data);
  free_DURVO_problem(run->problem);
  // The problem leaves its caller's array of model pointers alone.
  std::free(run->models);
  run->problem = nullptr;
  run->models = nullptr;
}

}  // namespace

extern "C" {

int getListElement(SEXP list, const char *name) { return durvo_r::find_element(list, name); }

DURVO_model *R_DURVOmodelAlloc(SEXP model, SEXP experiments, SEXP options, int exp_num) {
  ModelInput model_input{};
  OptionInput option_input{};
  ExperimentInput input{};
  ErrorText error;
  bool valid = durvo_r::check_experiments_list(experiments, error);
  if (valid && (exp_num < 0 || exp_num >= Rf_xlength(experiments)))
    valid = durvo_r::fail(error, "experiment %d does not exist: \"experiments\" holds %lld",
                          exp_num + 1, static_cast<long long>(Rf_xlength(experiments)));
  if (valid)
    valid = durvo_r::check_experiment(model, experiments, options, exp_num, model_input,
                                      option_input, input, error);
  if (!valid) Rf_error("%s", error.text);
  return build_model(model_input, option_input, input, exp_num);
}

SEXP sim_logic_ode(SEXP model, SEXP experiments, SEXP options, SEXP task) {
  ErrorText error;
  if (!durvo_r::check_experiments_list(experiments, error)) Rf_error("%s", error.text);
  const int n_models = static_cast<int>(Rf_xlength(experiments));

  // Every experiment is checked before anything is allocated; the checked
  // elements wait in R's transient memory, which R reclaims also when an
  // error ends the call.
  ExperimentInput *inputs = reinterpret_cast<ExperimentInput *>(
      R_alloc(static_cast<size_t>(n_models), sizeof(ExperimentInput)));
  ModelInput model_input{};
  OptionInput option_input{};
  long long data_points = 0;
  for (int i = 0; i < n_models; ++i) {
    inputs[i] = ExperimentInput{};
    if (!durvo_r::check_experiment(model, experiments, options, i, model_input, option_input,
                                   inputs[i], error))
      Rf_error("%s", error.text);
    data_points += static_cast<long long>(inputs[i].n_observables) * inputs[i].n_times;
    if (data_points > 2147483647)
      Rf_error("the experiments hold %lld data points together, more than a problem can hold",
               data_points);
  }
  int nthreads = 0;
  if (!durvo_r::check_nthreads(model, &nthreads, error)) Rf_error("%s", error.text);
  durvo_r::Task which = durvo_r::Task::lsq;
  if (!durvo_r::check_task(task, &which, error)) Rf_error("%s", error.text);

  // From here on nothing can fail before the task runs.
  DURVO_model **models = static_cast<DURVO_model **>(
      std::malloc(sizeof(DURVO_model *) * static_cast<size_t>(n_models)));
  for (int i = 0; i < n_models; ++i)
    models[i] = build_model(model_input, option_input, inputs[i], i);
  DURVO_problem *problem = allocate_DURVO_problem(n_models, models);
  set_DURVO_problem_rhs(problem, durvoRHS, durvo_Y_at_tcon);
  set_DURVO_problem_obs_function(problem, durvoRHS_get_OBS, durvoRHS_get_sens_OBS);
  problem->nthreads = nthreads;

  TaskRun run{which, problem, models};
  return R_ExecWithCleanup(run_task, &run, release_task, &run);
}

}  // extern "C"
