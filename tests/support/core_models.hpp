// Small models and helpers shared by the simulation-core tests.
#ifndef DURVO_TESTS_CORE_MODELS_HPP
#define DURVO_TESTS_CORE_MODELS_HPP

#include <memory>
#include <vector>

#include "durvo/model.h"

namespace core_test {

// Lets ModelPtr release a model through the library's own function instead of delete; unique_ptr
// skips the call when it holds null.
struct ModelFree {
  void operator()(DURVO_model *model) const { free_DURVO_model(model); }
};
using ModelPtr = std::unique_ptr<DURVO_model, ModelFree>;

// The defaults describe one state, observable, parameter and time with no stimuli or switching
// times, so a test sets only the sizes it cares about.
struct Sizes {
  int n_states = 1;
  int n_observables = 1;
  int n_pars = 1;
  int n_opt_pars = 0;
  int n_times = 1;
  int n_opt_ics = 0;
  int n_stimuli = 0;
  int n_tcon = 0;
  int exp_num = 0;
};

// The nine sizes are passed by position and are all ints, so a swapped pair would still compile.
inline ModelPtr make_model(const Sizes &sizes) {
  return ModelPtr(allocate_DURVO_model(sizes.n_states, sizes.n_observables, sizes.n_pars,
                                       sizes.n_opt_pars, sizes.n_times, sizes.n_opt_ics,
                                       sizes.n_stimuli, sizes.n_tcon, sizes.exp_num));
}

// Copies n_times values; at() throws if t_s is shorter, and extra entries are ignored.
inline void set_times(DURVO_model *model, const std::vector<double> &t_s) {
  for (int i = 0; i < model->n_times; ++i) model->t_s[i] = t_s.at(i);
}

// With n_tcon 0 the loop leaves t_con untouched.
inline void set_switching_times(DURVO_model *model, const std::vector<double> &t_con) {
  for (int i = 0; i < model->n_tcon; ++i) model->t_con[i] = t_con.at(i);
}

// y_s' = -pars[s] * y_s for every state s (needs n_pars >= n_states).
inline int decay_rhs(double, N_Vector y, N_Vector ydot, void *user_data) {
  // The solver's user data must be the model itself, since the rates come from its pars.
  const DURVO_model *model = static_cast<const DURVO_model *>(user_data);
  const double *state = N_VGetArrayPointer(y);
  double *derivative = N_VGetArrayPointer(ydot);
  // A rate of 2 and a state of 3 give -6.
  for (int s = 0; s < model->n_states; ++s) derivative[s] = -model->pars[s] * state[s];
  return 0;
}

// y_s' = 1 for every state: the state is the elapsed time.
inline int clock_rhs(double, N_Vector, N_Vector ydot, void *) {
  N_VConst(1.0, ydot);
  return 0;
}

inline void no_switch(DURVO_model *, N_Vector, double) {}

}  // namespace core_test

#endif
