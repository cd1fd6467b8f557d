// Checks of the arguments of sim_logic_ode. Every check runs before any
// record is allocated; what passes can be copied into the records without
// reading past an R vector or a record's array, and without making the
// right-hand side do so.
#ifndef DURVO_INPUT_CHECK_HPP
#define DURVO_INPUT_CHECK_HPP

#include <Rinternals.h>

#include <cstdlib>

#include "logic_vector_check.hpp"
#include "r_values.hpp"

namespace durvo_r {

using durvo::build_rhs_variant;
using durvo::check_logic_vector;
using durvo::ControlReads;

// The model list's elements, once checked.
struct ModelInput {
  bool checked;
  int n_states;
  SEXP x;
  int n_pars;
  int n_stimuli;
  ControlReads reads;
};

// The options list's elements, once checked.
struct OptionInput {
  bool checked;
  double rtol;
  double atol;
  double max_step_size;
  int max_num_steps;
  int max_error_test_fails;
};

// One experiment's elements, checked.
struct ExperimentInput {
  int n_observables;
  SEXP t_s;
  int n_times;
  SEXP t_con;
  int n_tcon;
  SEXP index_observables;
  bool observables_by_function;  // "index_observables" shorter than n_observables
  double t_0;
  double t_f;
  SEXP y0;
  SEXP u;
  SEXP exp_data;
};

// Largest "nthreads" accepted. The loop over experiments cuts the team
// further, to what the process can start (experiment_team.cpp).
constexpr int max_threads = 1024;
// Largest "n_stimuli": the record allocates that many control rows even when
// they hold no values.
constexpr int max_control_rows = 1 << 24;

enum class Task { lsq, observables };

// Releases malloc'd memory; for the std::unique_ptr of a temporary block.
struct FreeMemory {
  void operator()(void *memory) const { std::free(memory); }
};

// The experiments list itself: a list of at least one experiment.
bool check_experiments_list(SEXP experiments, ErrorText &error);

// Experiment exp_num (0-based): the elements of the three lists, one table
// row each, walked in the order of the record's construction. The model's
// and the options' elements are checked with the first experiment and then
// kept in model_input and option_input.
bool check_experiment(SEXP model, SEXP experiments, SEXP options, int exp_num,
                      ModelInput &model_input, OptionInput &option_input,
                      ExperimentInput &experiment, ErrorText &error);

// "nthreads" of the model list.
bool check_nthreads(SEXP model, int *nthreads, ErrorText &error);

// The task string.
bool check_task(SEXP task, Task *which, ErrorText &error);

}  // namespace durvo_r

#endif
