// The integration driver: sampling, restarts at switching times, failures
// part-way, sensitivities and the statistics a run leaves.
#include <gtest/gtest.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core_models.hpp"
#include "rhs_jacobian.hpp"

namespace {

using core_test::make_model;
using core_test::ModelPtr;
using core_test::Sizes;

const double nan = std::numeric_limits<double>::quiet_NaN();

// What the right-hand side and the hook saw during one run.
struct Observed {
  int rhs_calls = 0;
  // Distinct (tcon_index, tcon_start) pairs in the order the rhs saw them.
  std::vector<std::pair<int, double>> intervals;
  // Largest time the rhs saw per interval, indexed like intervals.
  std::vector<double> latest_time;
  std::vector<double> hook_times;
  std::vector<int> hook_tcon_index;
  // rhs calls with unperturbed parameters, per tcon_index + 2.
  std::vector<int> nominal_calls_by_index = std::vector<int>(8, 0);
  int perturbed_calls = 0;
  double nominal_pars[4] = {0, 0, 0, 0};
  double hook_new_value = nan;  // written into state 0 at every switch when set
};
Observed observed;

void start_observing(const DURVO_model *model) {
  observed = Observed();
  for (int p = 0; p < model->n_pars + model->n_opt_ics && p < 4; ++p)
    observed.nominal_pars[p] = model->pars[p];
}

void note_rhs_call(double t, const DURVO_model *model) {
  ++observed.rhs_calls;
  const std::pair<int, double> interval(model->tcon_index, model->tcon_start);
  if (observed.intervals.empty() || observed.intervals.back() != interval) {
    observed.intervals.push_back(interval);
    observed.latest_time.push_back(t);
  }
  observed.latest_time.back() = std::max(observed.latest_time.back(), t);
  bool nominal = true;
  for (int p = 0; p < model->n_pars + model->n_opt_ics && p < 4; ++p)
    nominal = nominal && model->pars[p] == observed.nominal_pars[p];
  if (nominal)
    ++observed.nominal_calls_by_index.at(model->tcon_index + 2);
  else
    ++observed.perturbed_calls;
}

int observed_clock_rhs(double t, N_Vector y, N_Vector ydot, void *user_data) {
  note_rhs_call(t, static_cast<const DURVO_model *>(user_data));
  return core_test::clock_rhs(t, y, ydot, user_data);
}

// y' = cos(t): the step count grows with the time span.
int cosine_rhs(double t, N_Vector, N_Vector ydot, void *) {
  NV_Ith_S(ydot, 0) = std::cos(t);
  return 0;
}

int observed_decay_rhs(double t, N_Vector y, N_Vector ydot, void *user_data) {
  note_rhs_call(t, static_cast<const DURVO_model *>(user_data));
  return core_test::decay_rhs(t, y, ydot, user_data);
}

// Jacobian of decay_rhs, so that every rhs call is one CVODES counts.
int decay_jacobian(double, N_Vector, N_Vector, SUNMatrix jacobian, void *user_data, N_Vector,
                   N_Vector, N_Vector) {
  const DURVO_model *model = static_cast<const DURVO_model *>(user_data);
  SUNMatZero(jacobian);
  for (int s = 0; s < model->n_states; ++s) SM_ELEMENT_D(jacobian, s, s) = -model->pars[s];
  return 0;
}

// A right-hand side that brings its own Jacobian routine, as the logic one
// does, and a caller's own Jacobian for it; each counts its calls.
int registered_jacobian_calls = 0;
int own_jacobian_calls = 0;

int registered_decay_rhs(double t, N_Vector y, N_Vector ydot, void *user_data) {
  return core_test::decay_rhs(t, y, ydot, user_data);
}

int registered_decay_jacobian(double t, N_Vector y, N_Vector fy, SUNMatrix jacobian,
                              void *user_data, N_Vector tmp1, N_Vector tmp2, N_Vector tmp3) {
  ++registered_jacobian_calls;
  return decay_jacobian(t, y, fy, jacobian, user_data, tmp1, tmp2, tmp3);
}

int own_decay_jacobian(double t, N_Vector y, N_Vector fy, SUNMatrix jacobian, void *user_data,
                       N_Vector tmp1, N_Vector tmp2, N_Vector tmp3) {
  ++own_jacobian_calls;
  return decay_jacobian(t, y, fy, jacobian, user_data, tmp1, tmp2, tmp3);
}

const bool decay_jacobian_registered =
    durvo::register_rhs_jacobian(registered_decay_rhs, registered_decay_jacobian);

void observed_hook(DURVO_model *model, N_Vector y, double t) {
  observed.hook_times.push_back(t);
  observed.hook_tcon_index.push_back(model->tcon_index);
  if (!std::isnan(observed.hook_new_value)) NV_Ith_S(y, 0) = observed.hook_new_value;
}

// One state that tracks time: y(t) = t when y(t_0) = t_0.
ModelPtr clock_model(double t_0, const std::vector<double> &t_con, const std::vector<double> &t_s) {
  Sizes sizes;
  sizes.n_pars = 0;
  sizes.n_times = static_cast<int>(t_s.size());
  sizes.n_tcon = static_cast<int>(t_con.size());
  ModelPtr model = make_model(sizes);
  model->t_0 = t_0;
  model->y0[0] = t_0;
  core_test::set_times(model.get(), t_s);
  core_test::set_switching_times(model.get(), t_con);
  model->rhs = observed_clock_rhs;
  model->y_at_tcon = observed_hook;
  model->rtol = 1e-10;
  model->atol = 1e-12;
  return model;
}

std::vector<double> range(int first, int last) {
  std::vector<double> values;
  for (int i = first; i <= last; ++i) values.push_back(i);
  return values;
}

TEST(Driver, OutputAtTheInitialTimeIsTheInitialStateWithoutASolverCall) {
  ModelPtr model = clock_model(0.0, {}, {0.0});
  model->y0[0] = 1.0 / 3.0;
  model->tcon_start = 42.0;
  model->tcon_index = 42;
  start_observing(model.get());
  ASSERT_EQ(simulate_durvo_model(model.get()), 1);
  EXPECT_EQ(model->sim_states[0][0], 1.0 / 3.0);
  EXPECT_EQ(observed.rhs_calls, 0);
  EXPECT_EQ(model->stats->flag, 0);
  EXPECT_EQ(model->stats->num_steps, 0);
  EXPECT_EQ(model->tcon_start, 42.0);
  EXPECT_EQ(model->tcon_index, 42);

  // Output 0 at t_0 is exact also when later outputs are integrated.
  ModelPtr longer = clock_model(0.0, {}, {0.0, 1.0, 2.0});
  longer->y0[0] = 1.0 / 3.0;
  ASSERT_EQ(simulate_durvo_model(longer.get()), 1);
  EXPECT_EQ(longer->sim_states[0][0], 1.0 / 3.0);
  EXPECT_NEAR(longer->sim_states[0][2], 2.0 + 1.0 / 3.0, 1e-9);
}

TEST(Driver, FirstOutputAfterTheInitialTimeIsIntegrated) {
  ModelPtr model = clock_model(0.0, {}, {0.5, 1.0});
  ASSERT_EQ(simulate_durvo_model(model.get()), 1);
  EXPECT_NEAR(model->sim_states[0][0], 0.5, 1e-9);
  EXPECT_NEAR(model->sim_states[0][1], 1.0, 1e-9);
}

// No output time: nothing to sample (t_s is empty and must not be read).
TEST(Driver, NoOutputTimeSucceeds) {
  ModelPtr model = clock_model(0.0, {0.0, 1.0, 2.0}, {});
  start_observing(model.get());
  EXPECT_EQ(simulate_durvo_model(model.get()), 1);
  EXPECT_EQ(model->stats->flag, 0);
  EXPECT_EQ(observed.rhs_calls, 0);
  EXPECT_TRUE(observed.hook_times.empty());
}

struct SwitchingCase {
  const char *name;
  double t_0;
  std::vector<double> t_con;
  std::vector<double> t_s;
  std::vector<double> hook_times;                 // restart points, in order
  std::vector<std::pair<int, double>> intervals;  // as the rhs sees them
  int final_tcon_index;
  double final_tcon_start;
};

TEST(Driver, RestartSequenceFollowsTheSwitchingTimes) {
  const SwitchingCase cases[] = {
      {"switch at 0, 5, 10", 0.0, {0, 5, 10}, range(0, 10), {5}, {{0, 0.0}, {1, 5.0}}, 1, 5.0},
      {"first switch after t_0",
       0.0,
       {2, 6, 10},
       range(0, 10),
       {2, 6},
       {{-1, 0.0}, {0, 2.0}, {1, 6.0}},
       1,
       6.0},
      {"two restarts in one output step",
       0.0,
       {0, 1, 2, 3},
       {0, 3},
       {1, 2},
       {{0, 0.0}, {1, 1.0}, {2, 2.0}},
       2,
       2.0},
      {"t_0 after the last switch", 2.5, {0, 1, 2}, {2.5, 3, 4}, {}, {{1, 1.0}}, 1, 1.0},
      {"one switching time", 4.0, {3}, {4, 5, 6}, {}, {{-1, 4.0}}, -1, 4.0},
      {"no switching time", 0.5, {}, {1, 2}, {}, {{-2, 0.5}}, -2, 0.5},
  };
  for (const SwitchingCase &c : cases) {
    SCOPED_TRACE(c.name);
    ModelPtr model = clock_model(c.t_0, c.t_con, c.t_s);
    start_observing(model.get());
    ASSERT_EQ(simulate_durvo_model(model.get()), 1);
    EXPECT_EQ(observed.hook_times, c.hook_times);
    EXPECT_EQ(observed.intervals, c.intervals);
    EXPECT_EQ(model->tcon_index, c.final_tcon_index);
    EXPECT_EQ(model->tcon_start, c.final_tcon_start);
    // The hook sees the interval that ends at its switching time.
    for (std::size_t h = 0; h < observed.hook_times.size(); ++h) {
      const double t = observed.hook_times[h];
      int ending = -1;
      for (int k = 0; k < model->n_tcon; ++k)
        if (model->t_con[k] < t) ending = k;
      EXPECT_EQ(observed.hook_tcon_index[h], ending) << "hook at " << t;
    }
    // A restarted interval has the next switching time as stop time.
    for (std::size_t j = 0; j < observed.intervals.size(); ++j) {
      const int index = observed.intervals[j].first;
      if (index >= 0 && index + 1 < model->n_tcon && observed.intervals[j].second > c.t_0) {
        EXPECT_LE(observed.latest_time[j], model->t_con[index + 1]) << "interval " << index;
      }
    }
    for (int i = 0; i < model->n_times; ++i)
      EXPECT_NEAR(model->sim_states[0][i], c.t_s[i], 1e-8) << "output " << i;
  }
}

TEST(Driver, HookChangesTheStateTheIntegratorRestartsFrom) {
  Sizes sizes;
  sizes.n_times = 11;
  sizes.n_tcon = 3;
  ModelPtr model = make_model(sizes);
  model->pars[0] = 0.3;
  model->y0[0] = 2.0;
  model->rtol = 1e-10;
  model->atol = 1e-12;
  core_test::set_switching_times(model.get(), {0.0, 5.0, 10.0});
  model->rhs = observed_decay_rhs;
  model->y_at_tcon = observed_hook;
  start_observing(model.get());
  observed.hook_new_value = 10.0;

  ASSERT_EQ(simulate_durvo_model(model.get()), 1);
  EXPECT_EQ(observed.hook_times, std::vector<double>{5.0});
  for (int i = 1; i < 5; ++i)
    EXPECT_NEAR(model->sim_states[0][i], 2.0 * std::exp(-0.3 * i), 1e-8) << "output " << i;
  EXPECT_EQ(model->sim_states[0][5], 10.0);  // stored as the hook left it
  for (int i = 6; i < 11; ++i)
    EXPECT_NEAR(model->sim_states[0][i], 10.0 * std::exp(-0.3 * (i - 5)), 1e-7) << "output " << i;
}

// Outputs after the last switching time get the state at their own time, not
// the state at the switching time the integrator stopped at.
TEST(Driver, OutputsAfterTheLastSwitchingTimeAreIntegratedToTheirTime) {
  for (const std::vector<double> &t_s :
       {range(0, 8), std::vector<double>{0, 1, 5.5, 7}, std::vector<double>{6, 7}}) {
    Sizes sizes;
    sizes.n_times = static_cast<int>(t_s.size());
    sizes.n_tcon = 3;
    ModelPtr model = make_model(sizes);
    model->pars[0] = 0.4;
    model->y0[0] = 1.5;
    model->rtol = 1e-10;
    model->atol = 1e-12;
    core_test::set_times(model.get(), t_s);
    core_test::set_switching_times(model.get(), {0.0, 2.0, 4.0});
    model->rhs = core_test::decay_rhs;
    model->y_at_tcon = core_test::no_switch;
    ASSERT_EQ(simulate_durvo_model(model.get()), 1);
    for (int i = 0; i < sizes.n_times; ++i)
      EXPECT_NEAR(model->sim_states[0][i], 1.5 * std::exp(-0.4 * t_s[i]), 1e-8)
          << "output time " << t_s[i];
    EXPECT_EQ(model->tcon_index, 1);
    EXPECT_EQ(model->tcon_start, 2.0);
  }
}

TEST(Driver, FailurePartWayKeepsEarlierColumnsAndLeavesLaterOnes) {
  ModelPtr model = clock_model(0.0, {}, {0.0, 0.5, 1.0, 1000.0, 2000.0});
  model->rhs = cosine_rhs;
  model->rtol = 1e-6;
  model->max_num_steps = 60;
  for (int i = 0; i < 5; ++i) model->sim_states[0][i] = -7.0;
  ASSERT_EQ(simulate_durvo_model(model.get()), 0);
  EXPECT_EQ(model->stats->flag, CV_TOO_MUCH_WORK);
  EXPECT_EQ(model->sim_states[0][0], 0.0);
  EXPECT_NEAR(model->sim_states[0][1], std::sin(0.5), 1e-4);
  EXPECT_NEAR(model->sim_states[0][2], std::sin(1.0), 1e-4);
  EXPECT_EQ(model->sim_states[0][3], -7.0);
  EXPECT_EQ(model->sim_states[0][4], -7.0);
  EXPECT_GT(model->stats->num_steps, 0);

  // On a new record the unreached columns read NaN.
  ModelPtr fresh = clock_model(0.0, {}, {0.0, 0.5, 1000.0});
  fresh->rhs = cosine_rhs;
  fresh->rtol = 1e-6;
  fresh->max_num_steps = 60;
  ASSERT_EQ(simulate_durvo_model(fresh.get()), 0);
  EXPECT_TRUE(std::isnan(fresh->sim_states[0][2]));
}

// Messages are off from the tolerances on: a bad tolerance is still reported
// by CVODES, a failing integration is silent.
TEST(Driver, SolverMessagesStopAfterTheTolerances) {
  ModelPtr bad_tolerance = clock_model(0.0, {}, {0.0, 1.0});
  bad_tolerance->rtol = -1.0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(simulate_durvo_model(bad_tolerance.get()), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(bad_tolerance->stats->flag, CV_ILL_INPUT);

  ModelPtr too_few_steps = clock_model(0.0, {}, {0.0, 1000.0});
  too_few_steps->rhs = cosine_rhs;
  too_few_steps->max_num_steps = 10;
  testing::internal::CaptureStderr();
  EXPECT_EQ(simulate_durvo_model(too_few_steps.get()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(too_few_steps->stats->flag, CV_TOO_MUCH_WORK);
}

// After the restart at the first of two equal switching times the stop time
// is the time the integrator stands at, which CVODES refuses.
TEST(Driver, EqualSwitchingTimesFailTheRun) {
  ModelPtr model = clock_model(0.0, {0, 3, 3, 6}, range(0, 6));
  ASSERT_EQ(simulate_durvo_model(model.get()), 0);
  EXPECT_EQ(model->stats->flag, CV_ILL_INPUT);
  EXPECT_NEAR(model->sim_states[0][2], 2.0, 1e-8);
}

// A record without states cannot get its dense matrix: a failed constructor.
TEST(Driver, MissingLinearAlgebraObjectFailsWithFlagZero) {
  Sizes sizes;
  sizes.n_states = 0;
  sizes.n_observables = 0;
  sizes.n_times = 2;
  ModelPtr model = make_model(sizes);
  model->rhs = core_test::clock_rhs;
  model->stats->flag = 99;
  EXPECT_EQ(simulate_durvo_model(model.get()), 0);
  EXPECT_EQ(model->stats->flag, 0);
  EXPECT_EQ(model->stats->num_steps, 0);
}

// Two decaying states y_s' = -pars[s] y_s; sensitivity 0 is with respect to
// pars[0], sensitivity 1 with respect to the initial value of state 1.
ModelPtr sensitivity_model(const std::vector<double> &t_con, int n_times) {
  Sizes sizes;
  sizes.n_states = 2;
  sizes.n_pars = 2;
  sizes.n_opt_pars = 1;
  sizes.n_opt_ics = 1;
  sizes.n_times = n_times;
  sizes.n_tcon = static_cast<int>(t_con.size());
  ModelPtr model = make_model(sizes);
  model->pars[0] = 0.7;
  model->pars[1] = 0.3;
  model->y0[0] = 2.0;
  model->y0[1] = 1.5;
  model->index_opt_pars[0] = 0;
  model->index_opt_ics[0] = 1;
  model->rtol = 1e-8;
  model->atol = 1e-10;
  core_test::set_switching_times(model.get(), t_con);
  model->rhs = observed_decay_rhs;
  model->y_at_tcon = observed_hook;
  model->compute_sens = 1;
  return model;
}

void expect_relative(double actual, double expected, double tolerance, const char *what, int i) {
  EXPECT_LE(std::fabs(actual - expected), tolerance * std::fabs(expected))
      << what << " at output " << i << ": " << actual << " vs " << expected;
}

TEST(Driver, SensitivitiesMatchTheAnalyticAnswerWithAndWithoutRestarts) {
  const std::vector<std::vector<double>> switching = {{}, {0, 2.5, 5, 7.5, 10}, {1, 3, 4.5, 6, 10}};
  for (const std::vector<double> &t_con : switching) {
    SCOPED_TRACE(testing::Message() << t_con.size() << " switching times");
    ModelPtr model = sensitivity_model(t_con, 11);
    start_observing(model.get());
    ASSERT_EQ(simulate_durvo_model(model.get()), 1);
    EXPECT_EQ(model->stats->sens_on, 1);
    for (int i = 0; i < 11; ++i) {
      const double t = i;
      expect_relative(model->sens_states[0][0][i] + 0.0, -t * 2.0 * std::exp(-0.7 * t), 1e-6,
                      "d y0 / d p0", i);
      EXPECT_NEAR(model->sens_states[1][0][i], 0.0, 1e-12);
      EXPECT_NEAR(model->sens_states[0][1][i], 0.0, 1e-12);
      // Exact only if the difference quotients leave the model's parameters
      // alone for an initial-condition sensitivity.
      expect_relative(model->sens_states[1][1][i], std::exp(-0.3 * t), 1e-6, "d y1 / d y1(0)", i);
    }
    EXPECT_EQ(model->pars[0], 0.7);
    EXPECT_EQ(model->pars[1], 0.3);
  }
}

TEST(Driver, InitialSensitivitiesAtTheInitialTime) {
  Sizes sizes;
  sizes.n_states = 5;
  sizes.n_pars = 5;
  sizes.n_opt_pars = 2;
  sizes.n_opt_ics = 2;
  sizes.n_times = 2;
  ModelPtr model = make_model(sizes);
  for (int s = 0; s < 5; ++s) {
    model->pars[s] = 0.1;
    model->y0[s] = 1.0;
  }
  model->index_opt_ics[0] = 3;
  model->index_opt_ics[1] = 9;  // no such state: sensitivity 0 everywhere
  model->rhs = core_test::decay_rhs;
  model->compute_sens = 1;
  ASSERT_EQ(simulate_durvo_model(model.get()), 1);
  for (int s = 0; s < 5; ++s) {
    EXPECT_EQ(model->sens_states[s][0][0], 0.0);
    EXPECT_EQ(model->sens_states[s][1][0], 0.0);
    EXPECT_EQ(model->sens_states[s][2][0], s == 3 ? 1.0 : 0.0);
    EXPECT_EQ(model->sens_states[s][3][0], 0.0);
    EXPECT_EQ(model->sens_states[s][3][1], 0.0);
  }
}

TEST(Driver, SensitivitySetUpFailures) {
  {  // No sensitivity parameter: the empty vector array is no object.
    ModelPtr model = clock_model(0.0, {}, {0.0, 1.0});
    model->compute_sens = 1;
    ASSERT_EQ(simulate_durvo_model(model.get()), 0);
    const DURVO_model_stats &stats = *model->stats;
    EXPECT_EQ(stats.flag, 0);
    EXPECT_EQ(stats.sens_on, 1);
    EXPECT_EQ(stats.num_steps, 0);
    for (long counter : {stats.sens_num_rhs_evals, stats.num_rhs_evals_sens,
                         stats.sens_num_lin_solv_setups, stats.sens_num_nonlin_solv_iters,
                         stats.sens_num_nonlin_solv_conv_fails, stats.sens_num_err_test_fails})
      EXPECT_EQ(counter, -1);
  }
  {  // A negative parameter index is refused by CVODES.
    ModelPtr model = sensitivity_model({}, 3);
    model->index_opt_pars[0] = -1;
    ASSERT_EQ(simulate_durvo_model(model.get()), 0);
    EXPECT_EQ(model->stats->flag, CV_ILL_INPUT);
  }
}

// Everything a run leaves in the record, compared bit for bit.
void expect_same_run(const DURVO_model &run, const DURVO_model &reference) {
  for (int s = 0; s < reference.n_states; ++s)
    for (int i = 0; i < reference.n_times; ++i)
      EXPECT_EQ(run.sim_states[s][i], reference.sim_states[s][i])
          << "state " << s << ", output " << i;
  EXPECT_EQ(run.tcon_index, reference.tcon_index);
  EXPECT_EQ(run.tcon_start, reference.tcon_start);
  const DURVO_model_stats &a = *run.stats;
  const DURVO_model_stats &b = *reference.stats;
  EXPECT_EQ(a.flag, b.flag);
  EXPECT_EQ(a.sens_on, b.sens_on);
  EXPECT_EQ(a.num_steps, b.num_steps);
  EXPECT_EQ(a.num_rhs_evals, b.num_rhs_evals);
  EXPECT_EQ(a.num_lin_solv_setups, b.num_lin_solv_setups);
  EXPECT_EQ(a.num_nonlin_solv_iters, b.num_nonlin_solv_iters);
  EXPECT_EQ(a.num_nonlin_solv_conv_fails, b.num_nonlin_solv_conv_fails);
  EXPECT_EQ(a.num_err_test_fails, b.num_err_test_fails);
}

// y' = cos(t) over 0 .. 20, with the step limit given.
ModelPtr cosine_run(double max_step_size) {
  ModelPtr model = clock_model(0.0, {}, range(0, 20));
  model->y0[0] = 0.0;
  model->rhs = cosine_rhs;
  model->max_step_size = max_step_size;
  EXPECT_EQ(simulate_durvo_model(model.get()), 1) << "max_step_size " << max_step_size;
  return model;
}

// The step limit is an untested setting: a value CVODES refuses leaves its
// default, and a NaN, which CVODES would take and then never finish a step,
// is not handed over. Such runs are the default run bit for bit. (The
// binary's CTest timeout fails the NaN case if it hangs.)
TEST(Driver, StepLimitsTheIntegratorCannotUseKeepTheDefault) {
  const ModelPtr reference = cosine_run(DBL_MAX);
  for (const double max_step_size : {0.0, -1.0, nan, -nan}) {
    SCOPED_TRACE(testing::Message() << "max_step_size " << max_step_size);
    const ModelPtr model = cosine_run(max_step_size);
    expect_same_run(*model, *reference);
  }
  // A usable limit is handed over.
  const ModelPtr limited = cosine_run(0.005);
  EXPECT_GE(limited->stats->num_steps, 4000);
  EXPECT_LT(reference->stats->num_steps, 4000);
}

// An empty control-switch slot is no hook: the run goes on from the state
// reached, exactly as with a hook that changes nothing.
TEST(Driver, EmptyHookSlotRestartsFromTheStateReached) {
  ModelPtr models[2];
  for (ModelPtr &model : models) {
    model = sensitivity_model({0, 2, 4, 6}, 8);
    model->rhs = core_test::decay_rhs;
  }
  models[0]->y_at_tcon = core_test::no_switch;
  models[1]->y_at_tcon = nullptr;
  for (ModelPtr &model : models) ASSERT_EQ(simulate_durvo_model(model.get()), 1);
  expect_same_run(*models[1], *models[0]);
  for (int s = 0; s < 2; ++s)
    for (int p = 0; p < 2; ++p)
      for (int i = 0; i < 8; ++i)
        EXPECT_EQ(models[1]->sens_states[s][p][i], models[0]->sens_states[s][p][i]);
}

// CVODES refuses an empty right-hand side, and says so: the run fails with
// that code.
TEST(Driver, EmptyRightHandSideFailsThroughTheIntegrator) {
  ModelPtr model = clock_model(0.0, {0, 1, 2}, range(0, 3));
  model->rhs = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(simulate_durvo_model(model.get()), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(model->stats->flag, CV_ILL_INPUT);
  EXPECT_EQ(model->stats->num_steps, 0);
}

TEST(Driver, StatisticsAfterRestarts) {
  ModelPtr model = sensitivity_model({0, 3, 6, 10}, 11);
  model->use_jacobian = 1;
  model->jacobian = decay_jacobian;
  start_observing(model.get());
  ASSERT_EQ(simulate_durvo_model(model.get()), 1);
  const DURVO_model_stats &stats = *model->stats;
  EXPECT_EQ(stats.flag, CV_SUCCESS);  // of CVodeGetSens, the last tested call
  EXPECT_EQ(stats.sens_on, 1);
  // State counters: since the last restart (at 6, interval index 2).
  EXPECT_EQ(stats.num_rhs_evals, observed.nominal_calls_by_index[2 + 2]);
  EXPECT_GT(stats.num_steps, 0);
  EXPECT_GT(stats.num_nonlin_solv_iters, 0);
  for (long counter :
       {stats.num_lin_solv_setups, stats.num_nonlin_solv_conv_fails, stats.num_err_test_fails})
    EXPECT_GE(counter, 0);
  // Sensitivity counters: the whole run. Every rhs call with a perturbed
  // parameter is one of CVODES's sensitivity difference quotients.
  EXPECT_EQ(stats.num_rhs_evals_sens, observed.perturbed_calls);
  EXPECT_GT(stats.sens_num_rhs_evals, 0);
  EXPECT_GT(stats.sens_num_nonlin_solv_iters, 0);
  for (long counter : {stats.sens_num_lin_solv_setups, stats.sens_num_nonlin_solv_conv_fails,
                       stats.sens_num_err_test_fails})
    EXPECT_GE(counter, 0);

  // A run without sensitivities keeps the sensitivity counters it found.
  const long sensitivity_evals = stats.num_rhs_evals_sens;
  model->compute_sens = 0;
  ASSERT_EQ(simulate_durvo_model(model.get()), 1);
  EXPECT_EQ(model->stats->sens_on, 0);
  EXPECT_EQ(model->stats->num_rhs_evals_sens, sensitivity_evals);
}

// A successful run records the code of its last tested call, over whatever
// an earlier run left. That code is CV_SUCCESS however the run ends: a return
// at the last switching time before an output time is integrated past, so the
// call that reaches the output time comes last.
TEST(Driver, SuccessfulRunRecordsTheCodeOfItsLastTestedCall) {
  struct Case {
    const char *name;
    std::vector<double> t_con;
    std::vector<double> t_s;
    int compute_sens;
  };
  const Case cases[] = {
      {"only the initial time: a set-up call", {0, 5}, {0}, 0},
      {"integrated past a stop-time return", {0, 2, 4}, {0, 1, 5.5}, 0},
      {"ends with a restart", {0, 2, 5, 10}, range(0, 5), 0},
      {"sensitivities read last", {0, 3, 6}, range(0, 6), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ModelPtr model = sensitivity_model(c.t_con, static_cast<int>(c.t_s.size()));
    core_test::set_times(model.get(), c.t_s);
    model->compute_sens = c.compute_sens;
    model->stats->flag = CV_TOO_MUCH_WORK;
    ASSERT_EQ(simulate_durvo_model(model.get()), 1);
    EXPECT_EQ(model->stats->flag, CV_SUCCESS);
  }
  // After a failed run on the same record.
  ModelPtr model = clock_model(0.0, {}, {0.0, 1000.0});
  model->rhs = cosine_rhs;
  model->max_num_steps = 10;
  ASSERT_EQ(simulate_durvo_model(model.get()), 0);
  ASSERT_EQ(model->stats->flag, CV_TOO_MUCH_WORK);
  model->max_num_steps = 1000000;
  ASSERT_EQ(simulate_durvo_model(model.get()), 1);
  EXPECT_EQ(model->stats->flag, CV_SUCCESS);
}

// An output time that is not finite fails the run without an integrator
// call for it (CVODES, once it has stepped, would integrate on to infinity and
// never return; the binary's CTest timeout fails such a hang): the run up to
// there is the run without that output time, bit for bit. A NaN time starts
// no switching; an infinite one passes every switching time first.
TEST(Driver, OutputTimeThatIsNotFiniteFailsTheRunWithoutAnIntegratorCall) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char *name;
    std::vector<double> t_con;
    std::vector<double> t_s;
    int n_finite;  // outputs before the first time that is not finite
    std::vector<double> hook_times;
  };
  const Case cases[] = {
      {"NaN after steps", {}, {0.0, 1.0, nan, 3.0}, 2, {}},
      {"infinity after steps", {}, {0.0, 0.5, 1.0, inf}, 3, {}},
      {"NaN first", {}, {nan, 1.0}, 0, {}},
      {"infinity first", {}, {inf}, 0, {}},
      {"NaN within switching", {0, 2, 4}, {0.0, 1.0, nan}, 2, {}},
      {"infinity within switching", {0, 2, 4}, {0.0, 1.0, inf}, 2, {2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ModelPtr model = sensitivity_model(c.t_con, static_cast<int>(c.t_s.size()));
    core_test::set_times(model.get(), c.t_s);
    for (int s = 0; s < 2; ++s) model->sim_states[s][c.n_finite] = -7.0;
    start_observing(model.get());
    EXPECT_EQ(simulate_durvo_model(model.get()), 0);
    EXPECT_EQ(model->stats->flag, CV_ILL_INPUT);
    EXPECT_EQ(observed.hook_times, c.hook_times);
    for (int s = 0; s < 2; ++s) EXPECT_EQ(model->sim_states[s][c.n_finite], -7.0);
    if (c.hook_times.empty() && c.n_finite > 0) {
      const int rhs_calls = observed.rhs_calls;
      ModelPtr shorter = sensitivity_model(c.t_con, c.n_finite);
      core_test::set_times(shorter.get(), c.t_s);
      start_observing(shorter.get());
      ASSERT_EQ(simulate_durvo_model(shorter.get()), 1);
      EXPECT_EQ(observed.rhs_calls, rhs_calls);
      shorter->stats->flag = CV_ILL_INPUT;
      DURVO_model_stats &stats = *model->stats;
      const DURVO_model_stats &reference = *shorter->stats;
      EXPECT_EQ(stats.sens_num_rhs_evals, reference.sens_num_rhs_evals);
      EXPECT_EQ(stats.num_rhs_evals_sens, reference.num_rhs_evals_sens);
      for (int s = 0; s < 2; ++s)
        for (int p = 0; p < 2; ++p)
          for (int i = 0; i < c.n_finite; ++i)
            EXPECT_EQ(model->sens_states[s][p][i], shorter->sens_states[s][p][i]);
      model->n_times = c.n_finite;  // compare the outputs the two runs share
      expect_same_run(*model, *shorter);
      model->n_times = static_cast<int>(c.t_s.size());
    }
  }
}

// The routine a right-hand side registered is handed to CVODES (with the
// release whose difference quotient it reproduces), unless the caller brings
// a Jacobian of their own, which then is the one used.
TEST(Driver, RegisteredJacobianIsUsedUnlessTheCallerBringsOne) {
  ASSERT_TRUE(decay_jacobian_registered);
  for (const int use_jacobian : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "use_jacobian " << use_jacobian);
    ModelPtr model = sensitivity_model({0, 3, 6, 10}, 11);
    model->rhs = registered_decay_rhs;
    model->use_jacobian = use_jacobian;
    model->jacobian = own_decay_jacobian;
    registered_jacobian_calls = 0;
    own_jacobian_calls = 0;
    ASSERT_EQ(simulate_durvo_model(model.get()), 1);
    if (use_jacobian == 0) {
      EXPECT_EQ(registered_jacobian_calls > 0, durvo::kExactJacobianRelease);
      EXPECT_EQ(own_jacobian_calls, 0);
    } else {
      EXPECT_EQ(registered_jacobian_calls, 0);
      EXPECT_GT(own_jacobian_calls, 0);
    }
  }
}

TEST(Driver, RepeatedRunsStartAfresh) {
  ModelPtr model = sensitivity_model({0, 3, 6, 10}, 11);
  ASSERT_EQ(simulate_durvo_model(model.get()), 1);
  const double last_state = model->sim_states[0][10];
  const double last_sensitivity = model->sens_states[0][0][10];
  ASSERT_EQ(simulate_durvo_model(model.get()), 1);
  EXPECT_EQ(model->sim_states[0][10], last_state);
  EXPECT_EQ(model->sens_states[0][0][10], last_sensitivity);
}

}  // namespace
