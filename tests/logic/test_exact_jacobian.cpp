// The right-hand side's own Jacobian routine against CVODES's internal
// difference quotient: random networks (constant inputs, species without
// inputs, self-loops, inputs read twice), run once with durvoRHS, whose
// routine the driver installs, and once through a plain wrapper of it, for
// which CVODES forms the quotient itself. Every state, sensitivity,
// observable, counter and failure code must agree bit for bit, with restarts,
// sensitivities, blocks that cannot be found and inputs that name no state.
// The routine is registered for durvoRHS, and a caller's own Jacobian still
// takes its place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic_jacobian.hpp"
#include "rhs_jacobian.hpp"
#include "stored_results.hpp"

namespace {

using stored_results::Experiment;
using stored_results::Scenario;

// Not registered: the driver leaves CVODES its own difference quotient.
int plain_rhs(realtype t, N_Vector y, N_Vector ydot, void *user_data) {
  return durvoRHS(t, y, ydot, user_data);
}

struct Shape {
  const char *name;
  int n_species;
  int max_inputs;
  double no_input_share;
  double constant_share;
  bool self_loops;
};

// Each shape gives several networks; in each, the experiments differ in
// switching times, sensitivities and inputs that break.
Scenario make_scenario(const Shape &shape, std::uint32_t seed, bool sensitivities) {
  durvo_test::NetworkShape network;
  network.n_species = shape.n_species;
  network.max_inputs = shape.max_inputs;
  network.no_input_share = shape.no_input_share;
  network.constant_share = shape.constant_share;
  network.self_loops = shape.self_loops;
  Scenario s = stored_results::network_scenario(
      std::string(shape.name) + "_" + std::to_string(seed) + (sensitivities ? "_sens" : ""),
      network, seed);
  s.problem = !sensitivities;
  const int n = shape.n_species;
  const std::vector<std::vector<double>> switching = {
      {0.0, 14.0}, {0.0, 1.5, 4.0, 9.0, 14.0}, {0.0, 3.0, 3.0, 14.0}};
  for (std::uint32_t i = 0; i < switching.size(); ++i) {
    Experiment e = stored_results::random_experiment(n, stored_results::whole_times(15),
                                                     switching[i], seed * 31 + i);
    if (sensitivities) {
      e.opt_pars = stored_results::pick_positions(s.pars, n, 3, seed * 37 + i);
      if (i == 1) e.opt_ics = {n - 1};
    }
    if (i == 0 && seed % 3 == 0) e.max_num_steps = 25;
    s.experiments.push_back(e);
  }
  return s;
}

std::vector<Scenario> scenarios() {
  const Shape shapes[] = {
      {"tiny", 3, 3, 0.2, 0.2, true},    {"small", 8, 3, 0.1, 0.1, true},
      {"wide", 10, 5, 0.0, 0.05, false}, {"medium", 30, 3, 0.05, 0.05, false},
      {"large", 60, 3, 0.0, 0.0, false},
  };
  std::vector<Scenario> all;
  for (const Shape &shape : shapes)
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
      all.push_back(
          make_scenario(shape, seed * 100 + static_cast<std::uint32_t>(shape.n_species), false));
      if (shape.n_species <= 30) all.push_back(make_scenario(shape, seed * 1000 + 7, true));
    }
  {
    // The last block cut short: NaN derivatives from there on.
    Scenario s = make_scenario(shapes[1], 55, false);
    s.n_pars -= 3;
    s.name = "cut_short";
    all.push_back(s);
  }
  {
    // A block declaring more inputs than allowed, in the middle.
    Scenario s = make_scenario(shapes[1], 56, false);
    int g = 0;
    for (int sp = 0; sp < 4; ++sp) {
      const int m = static_cast<int>(s.pars[g]);
      g += m <= 0 ? 2 : 2 + 3 * m + (1 << m);
    }
    s.pars[g] = MAX_INPUTS + 5.0;
    s.name = "too_many_inputs";
    all.push_back(s);
  }
  {
    // An input naming no state.
    Scenario s = make_scenario(shapes[1], 57, true);
    int g = 0;
    while (static_cast<int>(s.pars[g]) <= 0) g += 2;
    s.pars[g + 1] = 99.0;
    s.name = "no_such_state";
    all.push_back(s);
  }
  return all;
}

}  // namespace

namespace stored_results {
void PrintTo(const Scenario &scenario, std::ostream *os) { *os << scenario.name; }
}  // namespace stored_results

namespace {

class ExactJacobian : public ::testing::TestWithParam<Scenario> {};

TEST_P(ExactJacobian, SameResultsAsCvodesDifferenceQuotient) {
  const Scenario &scenario = GetParam();
  const std::vector<std::string> internal = stored_results::run_scenario(scenario, 1, plain_rhs);
  const std::vector<std::string> own = stored_results::run_scenario(scenario, 1, durvoRHS);
  ASSERT_EQ(internal.size(), own.size());
  int reported = 0;
  for (std::size_t i = 0; i < internal.size() && reported < 5; ++i) {
    if (internal[i] == own[i]) continue;
    ADD_FAILURE() << "line " << i << "\n  CVODES: " << internal[i].substr(0, 300)
                  << "\n  own:    " << own[i].substr(0, 300);
    ++reported;
  }
}

INSTANTIATE_TEST_SUITE_P(RandomNetworks, ExactJacobian, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario> &info) {
                           return info.param.name;
                         });

// Without it the driver would quietly leave CVODES its own difference
// quotient: the same results, only slower.
TEST(ExactJacobian, IsRegisteredForTheBuildsRightHandSide) {
  const CVLsJacFn expected = durvo::build_rhs_variant() == durvo::Inhibition::input
                                 ? durvo::logic_jacobian<durvo::Inhibition::input>
                                 : durvo::logic_jacobian<durvo::Inhibition::derivative>;
  EXPECT_EQ(durvo::rhs_jacobian(durvoRHS), durvo::kExactJacobianRelease ? expected : nullptr);
}

int own_jacobian_calls = 0;

// A caller's Jacobian that leaves a mark: it counts its calls and fails,
// which CVODES reports as a failed linear-solver set-up.
int failing_own_jacobian(realtype, N_Vector, N_Vector, SUNMatrix, void *, N_Vector, N_Vector,
                         N_Vector) {
  ++own_jacobian_calls;
  return -1;
}

TEST(ExactJacobian, CallersOwnJacobianIsUsedInItsPlace) {
  const Scenario scenario = make_scenario({"small", 8, 3, 0.1, 0.1, true}, 11, true);
  for (int use_jacobian : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "use_jacobian " << use_jacobian);
    DURVO_model *model = stored_results::build_model(scenario, scenario.experiments[0], 0);
    model->use_jacobian = use_jacobian;
    model->jacobian = failing_own_jacobian;
    own_jacobian_calls = 0;
    const int result = simulate_durvo_model(model);
    if (use_jacobian == 0) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(own_jacobian_calls, 0);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(model->stats->flag, CV_LSETUP_FAIL);
      EXPECT_GT(own_jacobian_calls, 0);
    }
    free_DURVO_model(model);
  }
}

}  // namespace
