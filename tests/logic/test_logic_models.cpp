// Logic models integrated end to end (problem, parallel objective, CVODES
// driver, both right-hand-side variants and the hooks), checked against
// answers known in closed form.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "durvo/logic.h"
#include "durvo/problem.h"
#include "logic_rhs.hpp"
#include "logic_rhs_fixture.hpp"

namespace {

using durvo::Inhibition;
using durvo_test::append_block;

int input_inhibition_rhs(double, N_Vector y, N_Vector ydot, void *user_data) {
  return durvo::logic_rhs<Inhibition::input>(y, ydot, user_data);
}
int derivative_inhibition_rhs(double, N_Vector y, N_Vector ydot, void *user_data) {
  return durvo::logic_rhs<Inhibition::derivative>(y, ydot, user_data);
}

struct ProblemFree {
  void operator()(DURVO_problem *problem) const { free_DURVO_problem(problem); }
};

const std::vector<double> kTimes = {0.0, 0.5, 1.0, 2.0, 3.5, 5.0};

struct ModelCase {
  std::string name;
  Inhibition variant;
  std::vector<double> pars;
  std::vector<double> y0;
  std::vector<double> u_first;  // control of each state in the first interval
  std::function<double(int state, double t)> expected;
};

void PrintTo(const ModelCase &c, std::ostream *os) { *os << c.name; }

std::vector<ModelCase> model_cases() {
  std::vector<ModelCase> cases;
  for (const Inhibition variant : {Inhibition::input, Inhibition::derivative}) {
    const std::string suffix = variant == Inhibition::input ? "_input" : "_derivative";
    {
      // A species fed by INPUT_ON relaxes to its second table value.
      ModelCase c{"input_on_relaxes" + suffix, variant, {}, {0.0, 0.9}, {0.0, 0.0}, nullptr};
      append_block(c.pars, 1, {{INPUT_ON, 0.5, 3.0}}, {0.1, 0.7}, 1.3);
      append_block(c.pars, 1, {{INPUT_OFF, 0.5, 3.0}}, {0.25, 0.7}, 0.6);
      c.expected = [](int s, double t) {
        return s == 0 ? 0.7 * (1.0 - std::exp(-1.3 * t)) : 0.25 + (0.9 - 0.25) * std::exp(-0.6 * t);
      };
      cases.push_back(c);
    }
    {
      // Without inputs: decay in the input-inhibition variant, no change in
      // the other.
      ModelCase c{"no_inputs" + suffix, variant, {}, {0.8}, {0.0}, nullptr};
      append_block(c.pars, 0, {}, {}, 0.9);
      if (variant == Inhibition::input) {
        c.expected = [](int, double t) { return 0.8 * std::exp(-0.9 * t); };
      } else {
        c.expected = [](int, double) { return 0.8; };
      }
      cases.push_back(c);
    }
  }
  {
    // A constant input at its threshold gives activation (k^n + 1) / 2; the
    // species then relaxes to T0 (1 - a) + T1 a.
    for (const Inhibition variant : {Inhibition::input, Inhibition::derivative}) {
      ModelCase c{
          variant == Inhibition::input ? "constant_input_input" : "constant_input_derivative",
          variant,
          {},
          {0.4, 0.0},
          {0.0, 0.0},
          nullptr};
      append_block(c.pars, 0, {}, {}, 0.0);  // stays put in both variants
      append_block(c.pars, 1, {{0, 0.4, 2.0}}, {0.2, 0.9}, 1.1);
      const double a = (std::pow(0.4, 2.0) + 1.0) * 0.5;
      const double b = 0.2 * (1.0 - a) + 0.9 * a;
      c.expected = [b](int s, double t) { return s == 0 ? 0.4 : b * (1.0 - std::exp(-1.1 * t)); };
      cases.push_back(c);
    }
  }
  {
    // Input inhibition: a control of 1 on the input species turns the input
    // off, so the target relaxes to its first table value.
    ModelCase c{"inhibited_input", Inhibition::input, {}, {0.8, 0.5}, {1.0, 0.0}, nullptr};
    append_block(c.pars, 0, {}, {}, 0.0);
    append_block(c.pars, 1, {{0, 0.3, 2.0}}, {0.2, 0.9}, 0.7);
    c.expected = [](int s, double t) {
      return s == 0 ? 0.8 : 0.2 + (0.5 - 0.2) * std::exp(-0.7 * t);
    };
    cases.push_back(c);
  }
  {
    // Derivative inhibition: a control of 1 freezes the species, 0.5 halves
    // its rate.
    ModelCase c{"frozen_and_halved", Inhibition::derivative, {}, {0.1, 0.1}, {1.0, 0.5}, nullptr};
    append_block(c.pars, 1, {{INPUT_ON, 0.5, 2.0}}, {0.0, 0.6}, 2.0);
    append_block(c.pars, 1, {{INPUT_ON, 0.5, 2.0}}, {0.0, 0.6}, 2.0);
    c.expected = [](int s, double t) {
      return s == 0 ? 0.1 : 0.6 + (0.1 - 0.6) * std::exp(-1.0 * t);
    };
    cases.push_back(c);
  }
  return cases;
}

// Builds one experiment per case over output times kTimes. The controls have
// three switching times, and the second interval holds other values: the
// model reads the first interval's values for the whole run, so the restart
// at t = 2 must change nothing.
DURVO_model *make_experiment(const ModelCase &c, int exp_num) {
  const int n_states = static_cast<int>(c.y0.size());
  const int n_times = static_cast<int>(kTimes.size());
  DURVO_model *model = allocate_DURVO_model(n_states, n_states, static_cast<int>(c.pars.size()), 0,
                                            n_times, 0, n_states, 3, exp_num);
  for (std::size_t p = 0; p < c.pars.size(); ++p) model->pars[p] = c.pars[p];
  for (int s = 0; s < n_states; ++s) {
    model->y0[s] = c.y0[s];
    model->u[s][0] = c.u_first[s];
    model->u[s][1] = 0.5 * (1.0 - c.u_first[s]) + 0.25;
  }
  for (int i = 0; i < n_times; ++i) model->t_s[i] = kTimes[i];
  model->t_con[0] = 0.0;
  model->t_con[1] = 2.0;
  model->t_con[2] = 10.0;
  model->rtol = 1e-10;
  model->atol = 1e-10;
  return model;
}

class LogicModels : public ::testing::TestWithParam<ModelCase> {};

TEST_P(LogicModels, MatchClosedForm) {
  const ModelCase &c = GetParam();
  // Four copies of the experiment on a team of four threads.
  std::vector<DURVO_model *> models;
  for (int i = 0; i < 4; ++i) models.push_back(make_experiment(c, i));
  std::unique_ptr<DURVO_problem, ProblemFree> problem(allocate_DURVO_problem(4, models.data()));
  set_DURVO_problem_rhs(
      problem.get(),
      c.variant == Inhibition::input ? input_inhibition_rhs : derivative_inhibition_rhs,
      durvo_Y_at_tcon);
  set_DURVO_problem_obs_function(problem.get(), durvoRHS_get_OBS, durvoRHS_get_sens_OBS);
  problem->nthreads = 4;
  const double value = eval_DURVO_problem_LSQ(problem.get());
  EXPECT_LT(value, DBL_MAX);

  for (const DURVO_model *model : models) {
    for (int s = 0; s < model->n_states; ++s) {
      for (int i = 0; i < model->n_times; ++i) {
        EXPECT_NEAR(model->sim_states[s][i], c.expected(s, kTimes[i]), 1e-6)
            << "state " << s << ", t " << kTimes[i];
        EXPECT_EQ(model->sim_observables[s][i], model->sim_states[s][i]);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LogicModels, ::testing::ValuesIn(model_cases()),
                         [](const auto &info) { return info.param.name; });

// A block declaring more inputs than the fixed store holds makes the
// derivatives NaN, and the integrator fails the run: the least-squares value
// is the failure value.
TEST(LogicModels, TooManyInputsFailTheRun) {
  for (const CVRhsFn rhs : {input_inhibition_rhs, derivative_inhibition_rhs}) {
    ModelCase c{"too_many", Inhibition::input, {}, {0.3, 0.3}, {0.0, 0.0}, nullptr};
    append_block(c.pars, 0, {}, {}, 1.0);
    c.pars.push_back(MAX_INPUTS + 1);
    for (int i = 0; i < 8; ++i) c.pars.push_back(0.5);
    std::vector<DURVO_model *> models = {make_experiment(c, 0)};
    for (int i = 1; i < models[0]->n_times; ++i) models[0]->exp_data[0][i] = NAN;
    for (int i = 1; i < models[0]->n_times; ++i) models[0]->exp_data[1][i] = NAN;
    std::unique_ptr<DURVO_problem, ProblemFree> problem(allocate_DURVO_problem(1, models.data()));
    set_DURVO_problem_rhs(problem.get(), rhs, durvo_Y_at_tcon);
    set_DURVO_problem_obs_function(problem.get(), durvoRHS_get_OBS, durvoRHS_get_sens_OBS);
    EXPECT_EQ(eval_DURVO_problem_LSQ(problem.get()), DBL_MAX);
    EXPECT_LT(models[0]->stats->flag, 0);
  }
}

}  // namespace
