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
#include <cstring>
#include <memory>

#include "durvo/logic.h"
#include "durvo/r_entries.h"
#include "experiment_team.hpp"
#include "input_check.hpp"

namespace {

using durvo_r::ErrorText;
using durvo_r::ExperimentInput;
using durvo_r::ModelInput;
using durvo_r::OptionInput;

// An R vector's values as the records copy them. An ordinary vector's
// memory is read directly, so that the records can be filled on the worker
// threads, which must not call into R. A compact or other ALTREP vector
// (1:30 or as.double(0:19), say) has no such memory without being expanded,
// which allocates R memory; its values come from R's region accessor, on the
// calling thread.
template <typename T>
struct Values {
  SEXP vector;
  const T *memory;  // nullptr: ask R
};

Values<double> reals(SEXP vector) { return {vector, ALTREP(vector) ? nullptr : REAL(vector)}; }
Values<int> integers(SEXP vector) { return {vector, ALTREP(vector) ? nullptr : INTEGER(vector)}; }

// Which values a pass over a record copies: those in memory (on any
// thread), or those only R can give (on the calling thread).
enum class Pass { memory, r };

template <typename T>
bool in_pass(const Values<T> &values, Pass pass) {
  return (values.memory != nullptr) == (pass == Pass::memory);
}

// The checks guarantee from + count values.
void copy(const Values<double> &values, R_xlen_t from, R_xlen_t count, double *to) {
  if (values.memory == nullptr) {
    REAL_GET_REGION(values.vector, from, count, to);
  } else if (count > 0) {
    std::memcpy(to, values.memory + from, sizeof(double) * static_cast<size_t>(count));
  }
}

void copy(const Values<int> &values, R_xlen_t count, int *to) {
  if (values.memory == nullptr) {
    INTEGER_GET_REGION(values.vector, 0, count, to);
  } else if (count > 0) {
    std::memcpy(to, values.memory, sizeof(int) * static_cast<size_t>(count));
  }
}

// One experiment: its checked elements and where their values are read.
struct Experiment {
  ExperimentInput input;
  Values<double> t_s, y0, t_con, u, exp_data;
  Values<int> index_observables;
  bool needs_r;  // a vector above has its values only through R
};

void locate_values(Experiment &experiment) {
  const ExperimentInput &input = experiment.input;
  experiment.t_s = reals(input.t_s);
  experiment.y0 = reals(input.y0);
  experiment.t_con = reals(input.t_con);
  experiment.u = reals(input.u);
  experiment.exp_data = reals(input.exp_data);
  experiment.index_observables = integers(input.index_observables);
  experiment.needs_r = !experiment.t_s.memory || !experiment.y0.memory ||
                       !experiment.t_con.memory || !experiment.u.memory ||
                       !experiment.exp_data.memory || !experiment.index_observables.memory;
}

// A record from checked input, with its settings, or nullptr when the heap
// cannot hold it; new_record calls nothing of R.
DURVO_model *new_record(const ModelInput &model, const OptionInput &options,
                        const ExperimentInput &input, int exp_num) {
  DURVO_model *record =
      allocate_DURVO_model(model.n_states, input.n_observables, model.n_pars, 0, input.n_times, 0,
                           model.n_stimuli, input.n_tcon, exp_num);
  if (record == nullptr) return nullptr;
  if (input.observables_by_function) {
    record->obs_by_function = 1;
    record->sens_obs_by_function = 1;
  }
  record->t_0 = input.t_0;
  record->t_f = input.t_f;
  record->rtol = options.rtol;
  record->atol = options.atol;
  record->max_step_size = options.max_step_size;
  record->max_num_steps = options.max_num_steps;
  record->max_error_test_fails = options.max_error_test_fails;
  return record;
}

// The values of the vectors that belong to the pass: every copy stays within
// the R vectors and the record's arrays. Nothing here allocates R memory
// and nothing can raise an R error; Pass::memory calls nothing of R.
void copy_values(DURVO_model *record, const ModelInput &model, const Values<double> &x,
                 const Experiment &experiment, Pass pass) {
  const ExperimentInput &input = experiment.input;
  if (!input.observables_by_function && in_pass(experiment.index_observables, pass)) {
    copy(experiment.index_observables, input.n_observables, record->index_observables);
    for (int o = 0; o < input.n_observables; ++o) record->index_observables[o] -= 1;
  }
  if (in_pass(x, pass)) copy(x, 0, model.n_pars, record->pars);
  if (in_pass(experiment.t_s, pass)) copy(experiment.t_s, 0, input.n_times, record->t_s);
  if (in_pass(experiment.y0, pass)) copy(experiment.y0, 0, model.n_states, record->y0);
  if (in_pass(experiment.t_con, pass)) copy(experiment.t_con, 0, input.n_tcon, record->t_con);
  const int intervals = input.n_tcon - 1;
  if (intervals > 0 && in_pass(experiment.u, pass)) {
    for (int r = 0; r < model.n_stimuli; ++r)
      copy(experiment.u, static_cast<R_xlen_t>(r) * intervals, intervals, record->u[r]);
  }
  if (in_pass(experiment.exp_data, pass)) {
    for (int o = 0; o < input.n_observables; ++o)
      copy(experiment.exp_data, static_cast<R_xlen_t>(o) * input.n_times, input.n_times,
           record->exp_data[o]);
  }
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
  std::unique_ptr<Experiment[], durvo_r::FreeMemory> inputs(
      static_cast<Experiment *>(std::calloc(static_cast<size_t>(n_models), sizeof(Experiment))));
  if (!inputs)
    return durvo_r::fail(error, "not enough memory to check %d experiment%s", n_models,
                         n_models == 1 ? "" : "s");
  ModelInput model_input{};
  OptionInput option_input{};
  long long data_points = 0;
  for (int i = 0; i < n_models; ++i) {
    ExperimentInput &input = inputs[i].input;
    if (!durvo_r::check_experiment(model, experiments, options, i, model_input, option_input, input,
                                   error))
      return false;
    data_points += static_cast<long long>(input.n_observables) * input.n_times;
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

  const auto no_memory_for_records = [&] {
    return durvo_r::fail(error, "not enough memory for the records of %d experiment%s", n_models,
                         n_models == 1 ? "" : "s");
  };
  DURVO_model **models = static_cast<DURVO_model **>(
      std::malloc(sizeof(DURVO_model *) * static_cast<size_t>(n_models)));
  if (models == nullptr) return no_memory_for_records();
  // The team that will simulate the experiments builds their records: each
  // thread allocates from its own heap and writes memory it reuses, instead
  // of the calling thread writing every record while the team waits. Values
  // that only R can give are copied afterwards, on this thread.
  const Values<double> x = reals(model_input.x);
  for (int i = 0; i < n_models; ++i) locate_values(inputs[i]);
  const Experiment *checked = inputs.get();
  durvo::for_each_experiment(n_models, nthreads, [&](int i) {
    models[i] = new_record(model_input, option_input, checked[i].input, i);
    if (models[i] != nullptr) copy_values(models[i], model_input, x, checked[i], Pass::memory);
  });
  const auto release_records = [&] {
    for (int i = 0; i < n_models; ++i) free_DURVO_model(models[i]);
    std::free(models);
  };
  bool all_built = true;
  for (int i = 0; i < n_models; ++i) all_built = all_built && models[i] != nullptr;
  if (!all_built) {
    release_records();
    return no_memory_for_records();
  }
  for (int i = 0; i < n_models; ++i) {
    if (x.memory == nullptr || checked[i].needs_r)
      copy_values(models[i], model_input, x, checked[i], Pass::r);
  }
  DURVO_problem *problem = allocate_DURVO_problem(n_models, models);
  if (problem == nullptr) {
    release_records();
    return no_memory_for_records();
  }
  // From here on nothing can fail before the task runs.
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
  Experiment experiment{};
  ErrorText error;
  bool valid = durvo_r::check_experiments_list(experiments, error);
  if (valid && (exp_num < 0 || exp_num >= Rf_xlength(experiments)))
    valid = durvo_r::fail(error, "experiment %lld does not exist: \"experiments\" holds %lld",
                          static_cast<long long>(exp_num) + 1,
                          static_cast<long long>(Rf_xlength(experiments)));
  if (valid)
    valid = durvo_r::check_experiment(model, experiments, options, exp_num, model_input,
                                      option_input, experiment.input, error);
  if (!valid) Rf_error("%s", error.text);
  locate_values(experiment);
  const Values<double> x = reals(model_input.x);
  DURVO_model *record = new_record(model_input, option_input, experiment.input, exp_num);
  if (record == nullptr)
    Rf_error("not enough memory for the record of experiment %lld",
             static_cast<long long>(exp_num) + 1);
  copy_values(record, model_input, x, experiment, Pass::memory);
  copy_values(record, model_input, x, experiment, Pass::r);
  return record;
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
