// The problem record over all experiments, the decision-vector scatter, the
// callback setters and the store of failed-run statistics.
#include "durvo/problem.h"

#include <cfloat>
#include <climits>
#include <cstdlib>

#include "record_counts.hpp"

namespace {

// The same empty record that a new model record receives.
DURVO_model_stats *new_model_stats() {
  DURVO_model_stats *stats = static_cast<DURVO_model_stats *>(calloc(1, sizeof(DURVO_model_stats)));
  if (stats == nullptr) return nullptr;
  stats->n_extra = 0;
  stats->extra = nullptr;
  return stats;
}

double *new_doubles(int count) {
  // malloc(0) may return NULL; one spare element keeps every array a real block.
  return static_cast<double *>(
      malloc(sizeof(double) * (count > 0 ? static_cast<size_t>(count) : 1)));
}

void free_decision_arrays(DURVO_problem *problem) {
  free(problem->current_x);
  free(problem->x_a);
  free(problem->x_a_copy);
  free(problem->x_b);
  free(problem->x_c);
}

}  // namespace

extern "C" DURVO_problem *allocate_DURVO_problem(int n_models, DURVO_model **models) {
  // Without a first model there is no count of shared parameters to take.
  const int n_opt_pars = n_models > 0 ? models[0]->n_opt_pars : 0;

  // n_data is an int: a count past its range stops at INT_MAX (summed in 64
  // bits, where one product of two ints always fits). The length of the
  // decision vector, also summed in 64 bits, must fit exactly: a vector that
  // int positions cannot index is no problem record.
  long long n_opt_ics_total = 0;
  long long n_data = 0;
  for (int i = 0; i < n_models; ++i) {
    n_opt_ics_total += models[i]->n_opt_ics;
    n_data += static_cast<long long>(models[i]->n_observables) * models[i]->n_times;
    if (n_data > INT_MAX) n_data = INT_MAX;
  }
  const long long n_x = n_opt_pars + n_opt_ics_total;
  if (!durvo::fits_int(n_opt_ics_total) || !durvo::fits_int(n_x)) return nullptr;

  DURVO_problem *problem = static_cast<DURVO_problem *>(calloc(1, sizeof(DURVO_problem)));
  if (problem == nullptr) return nullptr;
  problem->n_models = n_models;
  problem->models = models;
  problem->n_opt_pars = n_opt_pars;
  problem->n_opt_ics_total = static_cast<int>(n_opt_ics_total);
  problem->n_data = static_cast<int>(n_data);
  problem->n_x = static_cast<int>(n_x);

  problem->current_x = new_doubles(problem->n_x);
  problem->x_a = new_doubles(problem->n_x);
  problem->x_a_copy = new_doubles(problem->n_x);
  problem->x_b = new_doubles(problem->n_x);
  problem->x_c = new_doubles(problem->n_x);
  // Nothing is kept when an array cannot be had; the models stay the caller's.
  if (problem->current_x == nullptr || problem->x_a == nullptr || problem->x_a_copy == nullptr ||
      problem->x_b == nullptr || problem->x_c == nullptr) {
    free_decision_arrays(problem);
    free(problem);
    return nullptr;
  }

  // Gathered by position, not through the index lists (see the scatter).
  if (n_models > 0) {
    const DURVO_model *first = models[0];
    for (int k = 0; k < problem->n_opt_pars; ++k) {
      problem->current_x[k] = first->pars[k];
      problem->x_a[k] = first->opt_pars_a[k];
      problem->x_a_copy[k] = first->opt_pars_a[k];
      problem->x_b[k] = first->opt_pars_b[k];
      problem->x_c[k] = first->opt_pars_c[k];
    }
  }
  int position = problem->n_opt_pars > 0 ? problem->n_opt_pars : 0;
  for (int i = 0; i < n_models; ++i) {
    const DURVO_model *model = models[i];
    for (int j = 0; j < model->n_opt_ics; ++j, ++position) {
      problem->current_x[position] = model->y0[j];
      problem->x_a[position] = model->opt_ics_a[j];
      problem->x_a_copy[position] = model->opt_ics_a[j];
      problem->x_b[position] = model->opt_ics_b[j];
      problem->x_c[position] = model->opt_ics_c[j];
    }
  }

  problem->n_fails = 0;
  problem->n_stat_fails = 0;
  problem->max_stat_fails = 1000;
  problem->stat_fails = nullptr;
  problem->aux_int_1 = 0;
  problem->aux_real_1 = DBL_MAX;
  problem->aux_int_2 = 0;
  problem->aux_real_2 = DBL_MAX;
  problem->aux_int_3 = 500;
  problem->aux_int_4 = 1000;
  problem->aux_int_5 = 0;
  problem->nthreads = 1;
  return problem;
}

// Accepts NULL, as free does.
extern "C" void free_DURVO_problem(DURVO_problem *problem) {
  if (problem == nullptr) return;
  for (int i = 0; i < problem->n_models; ++i) free_DURVO_model(problem->models[i]);
  free_decision_arrays(problem);
  if (problem->n_stat_fails > 0) {
    for (int i = 0; i < problem->n_stat_fails; ++i) free_DURVO_model_stats(problem->stat_fails[i]);
    free(problem->stat_fails);
  }
  // The array of model pointers stays the caller's.
  free(problem);
}

extern "C" void set_DURVO_problem_pars(double *x, DURVO_problem *problem) {
  for (int i = 0; i < problem->n_x; ++i) problem->current_x[i] = x[i];
  for (int k = 0; k < problem->n_opt_pars; ++k) {
    for (int i = 0; i < problem->n_models; ++i) {
      DURVO_model *model = problem->models[i];
      model->pars[model->index_opt_pars[k]] = x[k];
    }
  }
  int position = problem->n_opt_pars > 0 ? problem->n_opt_pars : 0;
  for (int i = 0; i < problem->n_models; ++i) {
    DURVO_model *model = problem->models[i];
    for (int j = 0; j < model->n_opt_ics; ++j) model->y0[model->index_opt_ics[j]] = x[position + j];
    position += model->n_opt_ics;
  }
}

extern "C" void set_DURVO_problem_rhs(DURVO_problem *problem, CVRhsFn rhs,
                                      DURVO_y_at_tcon_fn y_at_tcon) {
  for (int i = 0; i < problem->n_models; ++i) {
    problem->models[i]->rhs = rhs;
    problem->models[i]->y_at_tcon = y_at_tcon;
  }
}

extern "C" void set_DURVO_problem_obs_function(DURVO_problem *problem, DURVO_obs_fn obs_function,
                                               DURVO_obs_fn sens_obs_function) {
  for (int i = 0; i < problem->n_models; ++i) {
    problem->models[i]->obs_function = obs_function;
    problem->models[i]->sens_obs_function = sens_obs_function;
  }
}

extern "C" void handle_DURVO_problem_stat_fails(int exp_index, DURVO_problem *problem) {
  // Saturates: past INT_MAX calls the count stays at its largest value
  // instead of wrapping around to a negative one.
  if (problem->n_fails < INT_MAX) problem->n_fails += 1;
  // An empty store always takes the record; the limit test lets the store
  // reach max_stat_fails + 1 records.
  if (problem->n_stat_fails > 0 && problem->n_stat_fails > problem->max_stat_fails) return;
  // Without memory for the model's new record or for the larger store the
  // run stays counted and its record stays with the model, as past the limit.
  DURVO_model_stats *replacement = new_model_stats();
  if (replacement == nullptr) return;
  const int slots = problem->n_stat_fails + 1;
  DURVO_model_stats **store = static_cast<DURVO_model_stats **>(
      realloc(problem->stat_fails, sizeof(DURVO_model_stats *) * static_cast<size_t>(slots)));
  if (store == nullptr) {
    free_DURVO_model_stats(replacement);
    return;
  }
  DURVO_model *model = problem->models[exp_index];
  store[slots - 1] = model->stats;
  model->stats = replacement;
  problem->stat_fails = store;
  problem->n_stat_fails = slots;
}
