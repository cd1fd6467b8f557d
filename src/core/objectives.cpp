// The least-squares and likelihood objectives: every experiment simulated in
// one parallel loop, then one serial pass over the data points in a fixed
// order (experiment, observable, output time), so that the value never
// depends on the number of threads.
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "durvo/problem.h"
#include "experiment_team.hpp"

namespace {

// Experiment i's simulation; slot i of success (when given) receives its
// result.
void simulate_experiment(DURVO_model *const *models, int i, int *success) {
  const int result = simulate_DURVO_model_observables(models[i], 0);
  if (success != nullptr) success[i] = result;
}

// Simulates every experiment. Each iteration touches only its own model
// record and its own slot, so the loop needs no lock and no reduction.
void simulate_experiments(const DURVO_problem *problem, int *success) {
  DURVO_model *const *models = problem->models;
  durvo::for_each_experiment(problem->n_models, problem->nthreads,
                             [=](int i) { simulate_experiment(models, i, success); });
}

// Missing data and points without weight carry no information.
bool point_counts(double data, double weight) {
  return !std::isnan(data) && !std::isnan(weight) && weight != 0.0;
}

}  // namespace

extern "C" double eval_DURVO_problem_LSQ(DURVO_problem *problem) {
  const int n_models = problem->n_models;
  int *success = static_cast<int *>(malloc(sizeof(int) * (n_models > 0 ? n_models : 1)));
  if (success == nullptr) {
    // Without the slots no run's failure can be told: the records are
    // simulated as always, and the value is the failure value.
    simulate_experiments(problem, nullptr);
    return DBL_MAX;
  }
  simulate_experiments(problem, success);

  double sum = 0.0;
  for (int i = 0; i < n_models; ++i) {
    const DURVO_model *model = problem->models[i];
    // A failure discards what came before; the squares that follow are still
    // added, so the result stays at DBL_MAX or goes to +inf or NaN, never
    // below DBL_MAX.
    if (success[i] == 0) sum = DBL_MAX;
    for (int o = 0; o < model->n_observables; ++o) {
      for (int t = 0; t < model->n_times; ++t) {
        const double data = model->exp_data[o][t];
        const double weight = model->data_weight[o][t];
        if (!point_counts(data, weight)) continue;
        const double residual = weight * (model->sim_observables[o][t] - data);
        sum += residual * residual;
      }
    }
  }
  free(success);
  return sum;
}

extern "C" double eval_DURVO_problem_LLK(DURVO_problem *problem) {
  simulate_experiments(problem, nullptr);

  // No failure value: a failed experiment's points count like any other.
  double sum = 0.0;
  for (int i = 0; i < problem->n_models; ++i) {
    const DURVO_model *model = problem->models[i];
    for (int o = 0; o < model->n_observables; ++o) {
      for (int t = 0; t < model->n_times; ++t) {
        const double data = model->exp_data[o][t];
        const double weight = model->data_weight[o][t];
        if (!point_counts(data, weight)) continue;
        const double residual = (model->sim_observables[o][t] - data) / weight;
        sum += residual * residual;
      }
    }
  }
  return sum;
}
