// Experiment simulation: observables, observable sensitivities and the
// experiment's own least-squares score.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core_models.hpp"

namespace {

using core_test::make_model;
using core_test::ModelPtr;
using core_test::Sizes;

// Grows with each evaluation of the right-hand side by a model from clock_model, and nothing
// resets it on its own: a test zeroes it just before the call it measures.
int rhs_calls = 0;
int counting_clock_rhs(double t, N_Vector y, N_Vector ydot, void *user_data) {
  ++rhs_calls;
  return core_test::clock_rhs(t, y, ydot, user_data);
}

// Both hooks below add to this one counter, so a test installs only one of them and zeroes it
// first. The hooks write nothing to the model, which lets the tests see whether some other code
// filled the tables.
int obs_calls = 0;
void counting_obs(DURVO_model *) { ++obs_calls; }
void counting_sens_obs(DURVO_model *) { ++obs_calls; }

// Four states with y_s(t) = y0_s + t, read at t = 0, 1, 2.
ModelPtr clock_model(int n_observables, int n_opt_ics = 0) {
  Sizes sizes;
  sizes.n_states = 4;
  sizes.n_observables = n_observables;
  sizes.n_pars = 0;
  sizes.n_times = 3;
  sizes.n_opt_ics = n_opt_ics;
  ModelPtr model = make_model(sizes);
  // The starts 0, 10, 20 and 30 keep the states apart over the whole run: at t = 2 they read 2,
  // 12, 22 and 32, so a wrong index cannot pass by coincidence.
  for (int s = 0; s < 4; ++s) model->y0[s] = 10.0 * s;
  // Sensitivity column q then belongs to the initial value of state q. With n_opt_ics 0 the model
  // has no sensitivity parameter at all, which some tests below need.
  for (int q = 0; q < n_opt_ics; ++q) model->index_opt_ics[q] = q;
  model->rhs = counting_clock_rhs;
  model->y_at_tcon = core_test::no_switch;
  return model;
}

TEST(Observables, ShowScaledStates) {
  ModelPtr model = clock_model(3);
  model->index_observables[0] = 3;
  // Only observable 0 is given a scale; the checks expect the other two to act as if theirs were
  // 1, the value they have from creation.
  model->obs_scale[0] = 2.0;
  model->index_observables[1] = 1;
  model->index_observables[2] = 1;  // two observables of one state
  ASSERT_EQ(simulate_DURVO_model_observables(model.get(), 0), 1);
  for (int i = 0; i < 3; ++i) {
    // Exact equality holds because the observable is formed from the stored state. The last check
    // compares with the true solution, 60, 62 and 64, and so has to allow for integration error.
    EXPECT_EQ(model->sim_observables[0][i], 2.0 * model->sim_states[3][i]);
    EXPECT_EQ(model->sim_observables[1][i], model->sim_states[1][i]);
    EXPECT_EQ(model->sim_observables[2][i], model->sim_states[1][i]);
    EXPECT_NEAR(model->sim_observables[0][i], 2.0 * (30.0 + i), 1e-9);
  }
}

TEST(Observables, FunctionIsCalledOncePerSimulationWhenThereAreObservables) {
  for (int n_observables : {0, 2}) {
    ModelPtr model = clock_model(n_observables);
    model->obs_by_function = 1;
    model->obs_function = counting_obs;
    obs_calls = 0;
    EXPECT_EQ(simulate_DURVO_model_observables(model.get(), 0), 1);
    EXPECT_EQ(obs_calls, n_observables > 0 ? 1 : 0) << n_observables << " observables";
    if (n_observables > 0) {
      // The hook fills nothing in, so a NaN left here shows that the built-in scaled state was not
      // written either. Without observables there is no row to read.
      EXPECT_TRUE(std::isnan(model->sim_observables[0][1]));
    }
  }
}

// With its flag set, an empty hook slot leaves its table as it was.
TEST(Observables, EmptyHookSlotsLeaveTheTablesAsTheyAre) {
  ModelPtr model = clock_model(2, 1);
  model->obs_by_function = 1;
  model->sens_obs_by_function = 1;
  for (int o = 0; o < 2; ++o)
    for (int i = 0; i < 3; ++i) {
      // Negative marks cannot be mistaken for results: the states start at 0 or above and grow,
      // and their sensitivities are 0 or 1. An overwritten entry would therefore show.
      model->sim_observables[o][i] = -1.0 - o - i;
      model->sens_observables[o][0][i] = -10.0 - o - i;
    }
  EXPECT_EQ(simulate_DURVO_model_observables(model.get(), 0), 1);
  EXPECT_EQ(get_DURVO_model_sens(model.get(), 1), 1);
  // Without a simulation the return value is 0 even though nothing failed; only the call above,
  // which runs the solver, can return 1.
  EXPECT_EQ(get_DURVO_model_sens(model.get(), 0), 0);
  for (int o = 0; o < 2; ++o)
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(model->sim_observables[o][i], -1.0 - o - i);
      EXPECT_EQ(model->sens_observables[o][0][i], -10.0 - o - i);
    }
}

TEST(Observables, AreFormedAfterAFailedRunToo) {
  ModelPtr model = clock_model(1);
  // One internal step cannot reach t = 1e6, so the run stops after the initial point was stored.
  // Later points stay NaN, and the observables must carry that over.
  model->max_num_steps = 1;
  model->t_s[1] = 1e6;
  model->t_s[2] = 2e6;
  EXPECT_EQ(simulate_DURVO_model_observables(model.get(), 0), 0);
  EXPECT_EQ(model->sim_observables[0][0], 0.0);  // state 0 at t_0
  EXPECT_TRUE(std::isnan(model->sim_observables[0][1]));
}

TEST(Simulation, SwitchIsStoredAndPassedToTheDriver) {
  ModelPtr model = clock_model(1);
  // A nonzero switch asks for sensitivities, but this model has no parameter for them, so the run
  // is refused with the solver flag still 0. The 5 is stored as given, while the statistics hold
  // 1.
  EXPECT_EQ(simulate_DURVO_model(model.get(), 5), 0);  // no sensitivity parameters
  EXPECT_EQ(model->compute_sens, 5);
  EXPECT_EQ(model->stats->flag, 0);
  EXPECT_EQ(model->stats->sens_on, 1);
  EXPECT_EQ(simulate_DURVO_model(model.get(), 0), 1);
  EXPECT_EQ(model->compute_sens, 0);
}

TEST(ObservableSensitivities, WithoutSimulationUseTheStoredStateSensitivities) {
  ModelPtr model = clock_model(2, 1);
  model->index_observables[0] = 2;
  model->obs_scale[0] = 3.0;
  // Every entry encodes its state and time, so the expected numbers show which state was read:
  // state 2 at time index 1 holds 201, and scaled by 3 gives 603.
  for (int s = 0; s < 4; ++s)
    for (int i = 0; i < 3; ++i) model->sens_states[s][0][i] = s * 100.0 + i;
  rhs_calls = 0;
  EXPECT_EQ(get_DURVO_model_sens(model.get(), 0), 0);
  EXPECT_EQ(rhs_calls, 0);
  EXPECT_EQ(model->compute_sens, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(model->sens_observables[0][0][i], 3.0 * (200.0 + i));
    // Observable 1 was given neither index nor scale, so this also relies on the defaults from
    // creation: state 1, unscaled.
    EXPECT_EQ(model->sens_observables[1][0][i], 100.0 + i);
  }
}

TEST(ObservableSensitivities, WithSimulationIntegrateSensitivities) {
  // y_s = y0_s + t, so d y_s / d y0_q is 1 at s = q and 0 elsewhere.
  ModelPtr model = clock_model(2, 1);
  model->index_observables[0] = 0;
  model->index_observables[1] = 1;
  EXPECT_EQ(get_DURVO_model_sens(model.get(), 1), 1);
  EXPECT_EQ(model->compute_sens, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(model->sens_observables[0][0][i], 1.0, 1e-9);
    EXPECT_NEAR(model->sens_observables[1][0][i], 0.0, 1e-9);
    // The same call fills the plain observables too; state 0 starts at 0, so its value equals the
    // time.
    EXPECT_NEAR(model->sim_observables[0][i], i, 1e-9);
  }
}

TEST(ObservableSensitivities, FunctionIsCalledOnlyWhenThereAreObservables) {
  for (int n_observables : {0, 2}) {
    for (int simulate : {0, 1}) {
      ModelPtr model = clock_model(n_observables, 1);
      model->sens_obs_by_function = 1;
      model->sens_obs_function = counting_sens_obs;
      obs_calls = 0;
      // The run succeeds whenever it is asked for, so the return value equals the simulate
      // argument. The hook count does not depend on that argument.
      EXPECT_EQ(get_DURVO_model_sens(model.get(), simulate), simulate);
      EXPECT_EQ(obs_calls, n_observables > 0 ? 1 : 0)
          << n_observables << " observables, simulate " << simulate;
    }
  }
}

TEST(ObservableSensitivities, FunctionReplacesTheBuiltInForm) {
  ModelPtr model = clock_model(2, 1);
  model->sens_obs_by_function = 1;
  model->sens_obs_function = counting_sens_obs;
  obs_calls = 0;
  EXPECT_EQ(get_DURVO_model_sens(model.get(), 1), 1);
  EXPECT_EQ(obs_calls, 1);
  EXPECT_TRUE(std::isnan(model->sens_observables[0][0][1]));
}

TEST(ObservableSensitivities, NoSensitivityParametersFailTheSimulation) {
  ModelPtr model = clock_model(1);
  EXPECT_EQ(get_DURVO_model_sens(model.get(), 1), 0);
  // The return value 0 alone reports the refusal; the flag shows no solver error.
  EXPECT_EQ(model->stats->flag, 0);
}

struct LsqCase {
  const char *name;
  std::vector<double> data, observables, weights;  // one observable row
  double expected;                                 // NaN: expect NaN
};

TEST(LeastSquares, TakesEveryPointWithoutSkipping) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The score sums (data - observable)^2 / weight^2. The plain case gives 1/1 + 4/4 = 2; a zero
  // weight gives 1/0 = inf with a residual and 0/0 = NaN without one.
  const LsqCase cases[] = {
      {"plain", {1.0, 3.0}, {0.0, 1.0}, {1.0, 2.0}, 2.0},
      {"nan datum", {nan, 3.0}, {0.0, 1.0}, {1.0, 2.0}, nan},
      {"nan observable", {1.0, 3.0}, {0.0, nan}, {1.0, 2.0}, nan},
      {"nan weight", {1.0, 3.0}, {0.0, 1.0}, {nan, 2.0}, nan},
      {"zero weight, residual", {1.0, 3.0}, {0.0, 1.0}, {0.0, 2.0}, inf},
      {"zero weight, no residual", {1.0, 3.0}, {1.0, 1.0}, {0.0, 2.0}, nan},
      {"weight divides, squared", {4.0}, {1.0}, {3.0}, 1.0},
      // Both squares overflow: inf / inf, where the squared quotient is 1.
      {"squares divided, not the quotient squared", {1e200}, {0.0}, {1e200}, nan},
  };
  for (const LsqCase &c : cases) {
    Sizes sizes;
    sizes.n_times = static_cast<int>(c.data.size());
    ModelPtr model = make_model(sizes);
    for (int i = 0; i < sizes.n_times; ++i) {
      model->exp_data[0][i] = c.data[i];
      model->sim_observables[0][i] = c.observables[i];
      model->data_weight[0][i] = c.weights[i];
    }
    const double result = lsq_DURVO_model(model.get());
    // NaN compares unequal even to itself, so an expected NaN needs its own branch.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(result)) << c.name;
    } else {
      EXPECT_EQ(result, c.expected) << c.name;
    }
  }
}

TEST(LeastSquares, EmptyTablesScoreZero) {
  for (Sizes sizes : {Sizes{1, 0, 1, 0, 3, 0, 0, 0, 0}, Sizes{1, 2, 1, 0, 0, 0, 0, 0, 0}}) {
    ModelPtr model = make_model(sizes);
    EXPECT_EQ(lsq_DURVO_model(model.get()), 0.0);
  }
}

// One running sum, observable by observable: 1 + 1 + 1e16 is 1e16 + 2,
// while summing time by time would lose both ones.
TEST(LeastSquares, SumsObservableByObservable) {
  Sizes sizes;
  sizes.n_observables = 2;
  sizes.n_times = 2;
  ModelPtr model = make_model(sizes);
  // 1e8 squared is 1e16, where neighbouring doubles lie 2 apart, so adding a single 1 there rounds
  // back to 1e16. The ones survive only if they are summed to 2 first. The weights stay as created
  // and must count as 1.
  const double values[2][2] = {{1.0, 1.0}, {1e8, 0.0}};
  for (int o = 0; o < 2; ++o)
    for (int i = 0; i < 2; ++i) {
      model->exp_data[o][i] = values[o][i];
      model->sim_observables[o][i] = 0.0;
    }
  EXPECT_EQ(lsq_DURVO_model(model.get()), 1e16 + 2.0);
}

}  // namespace
