// The .Call entry sim_logic_ode: checks the model, experiment and option
// lists, builds one record per experiment and one problem over them, runs the
// task and releases everything before it returns.
//
// R errors jump out with longjmp, past any C++ destructor. So every check
// runs first, in a function that calls nothing able to raise an R error and
// only fills plain structs and a message buffer; the entry raises the error
// once that function has returned. Records are built only from checked
// input, and once they exist the task runs under R_ExecWithCleanup, which
// releases them on every way out.
#include <Rinternals.h>

#include <cstdlib>
#include <memory>

#include "durvo/logic.h"
#include "durvo/r_entries.h"
#include "input_check.hpp"

namespace {

using durvo_r::ErrorText;
using durvo_r::ExperimentInput;
using durvo_r::ModelInput;
using durvo_r::OptionInput;

// A record from checked input: every copy below stays within the R vectors
// and the record's arrays. The copies go through the GET_REGION accessors,
// which never expand a compact R vector (1:3, for one) into a new one, so
// nothing here allocates R memory and nothing can raise an R error while
// the records exist.
DURVO_model *build_model(const ModelInput &model, const OptionInput &options,
                         const ExperimentInput &input, int exp_num) {
  DURVO_model *record =
      allocate_DURVO_model(model.n_states, input.n_observables, model.n_pars, 0, input.n_times, 0,
                           model.n_stimuli, input.n_tcon, exp_num);
  if (input.observables_by_function) {
    record->obs_by_function = 1;
    record->sens_obs_by_function = 1;
  } else {
    INTEGER_GET_REGION(input.index_observables, 0, input.n_observables, record->index_observables);
    for (int o = 0; o < input.n_observables; ++o) record->index_observables[o] -= 1;
  }
  REAL_GET_REGION(model.x, 0, model.n_pars, record->pars);
  record->t_0 = input.t_0;
  record->t_f = input.t_f;
  REAL_GET_REGION(input.t_s, 0, input.n_times, record->t_s);
  REAL_GET_REGION(input.y0, 0, model.n_states, record->y0);
  REAL_GET_REGION(input.t_con, 0, input.n_tcon, record->t_con);
  const int intervals = input.n_tcon - 1;
  if (intervals > 0) {
    for (int r = 0; r < model.n_stimuli; ++r)
      REAL_GET_REGION(input.u, static_cast<R_xlen_t>(r) * intervals, intervals, record->u[r]);
  }
  for (int o = 0; o < input.n_observables; ++o)
    REAL_GET_REGION(input.exp_data, static_cast<R_xlen_t>(o) * input.n_times, input.n_times,
                    record->exp_data[o]);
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

// Checks every argument, then builds the records and the problem from the
// checked input. Nothing in it can raise an R error: a failure leaves its
// message in error, and whatever was allocated is released as the function
// returns. On success run owns the problem and the array of model pointers.
bool prepare_task(SEXP model, SEXP experiments, SEXP options, SEXP task, TaskRun &run,
                  ErrorText &error) {
  if (!durvo_r::check_experiments_list(experiments, error)) return false;
  const int n_models = static_cast<int>(Rf_xlength(experiments));

  // Every experiment is checked before any record is allocated.
  std::unique_ptr<ExperimentInput[], durvo_r::FreeMemory> inputs(static_cast<ExperimentInput *>(
      std::calloc(static_cast<size_t>(n_models), sizeof(ExperimentInput))));
  if (!inputs)
    return durvo_r::fail(error, "not enough memory to check %d experiment%s", n_models,
                         n_models == 1 ? "" : "s");
  ModelInput model_input{};
  OptionInput option_input{};
  long long data_points = 0;
  for (int i = 0; i < n_models; ++i) {
    if (!durvo_r::check_experiment(model, experiments, options, i, model_input, option_input,
                                   inputs[i], error))
      return false;
    data_points += static_cast<long long>(inputs[i].n_observables) * inputs[i].n_times;
    if (data_points > 2147483647)
      return durvo_r::fail(error,
                           "the experiments hold %lld data points together, more than a problem "
                           "can hold",
                           data_points);
  }
  int nthreads = 0;
  durvo_r::Task which = durvo_r::Task::lsq;
  if (!durvo_r::check_nthreads(model, &nthreads, error)) return false;
  if (!durvo_r::check_task(task, &which, error)) return false;

  DURVO_model **models = static_cast<DURVO_model **>(
      std::malloc(sizeof(DURVO_model *) * static_cast<size_t>(n_models)));
  if (models == nullptr)
    return durvo_r::fail(error, "not enough memory for the records of %d experiment%s", n_models,
                         n_models == 1 ? "" : "s");
  // From here on nothing can fail before the task runs.
  for (int i = 0; i < n_models; ++i)
    models[i] = build_model(model_input, option_input, inputs[i], i);
  DURVO_problem *problem = allocate_DURVO_problem(n_models, models);
  set_DURVO_problem_rhs(problem, durvoRHS, durvo_Y_at_tcon);
  set_DURVO_problem_obs_function(problem, durvoRHS_get_OBS, durvoRHS_get_sens_OBS);
  problem->nthreads = nthreads;
  run = TaskRun{which, problem, models};
  return true;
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
  TaskRun run{};
  ErrorText error;
  // The one R error of a malformed call, raised once prepare_task has
  // returned and released what it held.
  if (!prepare_task(model, experiments, options, task, run, error)) Rf_error("%s", error.text);
  return R_ExecWithCleanup(run_task, &run, release_task, &run);
}

}  // extern "C"
