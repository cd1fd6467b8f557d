// Simulation of one experiment with its observables, observable
// sensitivities and its own least-squares score.
#include "durvo/model.h"

namespace {

// With the flag set, an empty hook slot leaves the observables as they are.
void form_observables(DURVO_model *model) {
  if (model->obs_by_function != 0) {
    if (model->n_observables > 0 && model->obs_function != nullptr) model->obs_function(model);
    return;
  }
  for (int o = 0; o < model->n_observables; ++o) {
    const double *state = model->sim_states[model->index_observables[o]];
    const double scale = model->obs_scale[o];
    for (int i = 0; i < model->n_times; ++i) model->sim_observables[o][i] = state[i] * scale;
  }
}

void form_observable_sensitivities(DURVO_model *model) {
  if (model->sens_obs_by_function != 0) {
    if (model->n_observables > 0 && model->sens_obs_function != nullptr)
      model->sens_obs_function(model);
    return;
  }
  for (int o = 0; o < model->n_observables; ++o) {
    double **state = model->sens_states[model->index_observables[o]];
    const double scale = model->obs_scale[o];
    for (int p = 0; p < model->n_sens; ++p)
      for (int i = 0; i < model->n_times; ++i)
        model->sens_observables[o][p][i] = state[p][i] * scale;
  }
}

}  // namespace

extern "C" {

int simulate_DURVO_model(DURVO_model *model, int compute_sens) {
  model->compute_sens = compute_sens;
  return simulate_durvo_model(model);
}

int simulate_DURVO_model_observables(DURVO_model *model, int compute_sens) {
  model->compute_sens = compute_sens;
  const int result = simulate_durvo_model(model);
  // Formed whatever the result: the caller tells good values by the result.
  form_observables(model);
  return result;
}

int get_DURVO_model_sens(DURVO_model *model, int simulate) {
  int result = 0;
  if (simulate != 0) result = simulate_DURVO_model_observables(model, 1);
  form_observable_sensitivities(model);
  return result;
}

double lsq_DURVO_model(DURVO_model *model) {
  double sum = 0.0;
  for (int o = 0; o < model->n_observables; ++o) {
    for (int i = 0; i < model->n_times; ++i) {
      const double residual = model->exp_data[o][i] - model->sim_observables[o][i];
      const double weight = model->data_weight[o][i];
      sum += (residual * residual) / (weight * weight);
    }
  }
  return sum;
}

}  // extern "C"
