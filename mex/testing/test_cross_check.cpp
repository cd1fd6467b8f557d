// The plug-in's path (pseudo.mexa64 loaded as MATLAB would, the stand-in
// runtime, the project's driver) against the same network written as a
// logic parameter vector for the derivative-inhibition right-hand side.
// The two stimuli become species 26 and 27 without inputs, which hold their
// initial value; each state's inhibitor moves from control row i + 2 to its
// own row i. Constant controls, since the logic model reads the first
// control interval for the whole run.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "durvo/logic.h"
#include "pseudo_network.hpp"
#include "stand_in_runtime.h"

namespace {

using pseudo_network::kStates;
using MexEntry = void (*)(int, mxArray *[], int, const mxArray *[]);

constexpr int kLogicStates = PSEUDO_N_STATES + 2;

// The OR polynomial the plug-in uses for a two-input state's "both" row.
double three_input_or(double a, double b, double c) {
  return 1.0 - (1.0 - a) * (1.0 - b) * (1.0 - c);
}

struct Experiment {
  std::vector<double> pars;  // generated layout
  std::vector<double> y0;    // 26 levels
  double stimulus[2];        // control rows 0 and 1
  double inhibitor[26];      // control rows 2 to 27
  std::vector<double> t_s;
  std::vector<double> t_con;  // of the plug-in's run; several intervals, same values
};

Experiment draw_experiment(std::mt19937 &random, std::vector<double> t_con) {
  auto draw = [&random](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  Experiment e;
  e.pars.assign(PSEUDO_N_PARS, 0.0);
  for (const auto &state : kStates) {
    for (int m = 0; m < state.n_inputs; ++m) {
      e.pars[state.inputs[m].n] = draw(1.0, 4.0);
      e.pars[state.inputs[m].k] = draw(0.2, 0.8);
    }
    e.pars[state.tau] = draw(0.3, 3.0);
  }
  for (int p = 86; p < PSEUDO_N_PARS; ++p) e.pars[p] = draw(0.0, 1.0);
  for (int s = 0; s < PSEUDO_N_STATES; ++s) e.y0.push_back(draw(0.0, 1.0));
  for (double &level : e.stimulus) level = draw(0.0, 1.0);
  for (double &level : e.inhibitor) level = draw(0.0, 0.6);
  for (int i = 0; i <= 20; ++i) e.t_s.push_back(0.5 * i);
  e.t_con = std::move(t_con);
  return e;
}

// The logic parameter vector: per state its inputs (index, threshold,
// exponent), the truth table in the same row order, then the rate.
std::vector<double> logic_vector(const std::vector<double> &pars) {
  std::vector<double> x;
  for (const auto &state : kStates) {
    x.push_back(state.n_inputs);
    for (int m = 0; m < state.n_inputs; ++m) {
      const auto &in = state.inputs[m];
      x.push_back(in.from_control ? PSEUDO_N_STATES + in.source : in.source);
      x.push_back(pars[in.k]);
      x.push_back(pars[in.n]);
    }
    const double or_value =
        state.n_inputs == 2
            ? three_input_or(pars[state.weights[0]], pars[state.weights[1]], pars[state.weights[2]])
            : 0.0;
    const auto table = pseudo_network::truth_table(state, pars.data(), or_value);
    for (int row = 0; row < (1 << state.n_inputs); ++row) x.push_back(table[row]);
    x.push_back(pars[state.tau]);
  }
  for (int stimulus = 0; stimulus < 2; ++stimulus) {
    x.push_back(0.0);  // no inputs
    x.push_back(1.0);  // tau
  }
  return x;
}

struct ModelDeleter {
  void operator()(DURVO_model *model) const { free_DURVO_model(model); }
};

// States [s][i] of the logic model's run.
std::vector<std::vector<double>> run_logic(const Experiment &e) {
  const std::vector<double> x = logic_vector(e.pars);
  const int n_times = static_cast<int>(e.t_s.size());
  std::unique_ptr<DURVO_model, ModelDeleter> model(allocate_DURVO_model(
      kLogicStates, 0, static_cast<int>(x.size()), 0, n_times, 0, kLogicStates, 2, 0));
  for (size_t p = 0; p < x.size(); ++p) model->pars[p] = x[p];
  for (int s = 0; s < PSEUDO_N_STATES; ++s) model->y0[s] = e.y0[s];
  model->y0[26] = e.stimulus[0];
  model->y0[27] = e.stimulus[1];
  for (int i = 0; i < n_times; ++i) model->t_s[i] = e.t_s[i];
  model->t_0 = e.t_s[0];
  model->t_con[0] = e.t_s.front();
  model->t_con[1] = e.t_s.back();
  for (int s = 0; s < kLogicStates; ++s) {
    model->u[s][0] = s < PSEUDO_N_STATES ? e.inhibitor[s] : 0.0;
    model->u_slope[s][0] = 0.0;
  }
  model->rtol = 1e-10;
  model->atol = 1e-10;
  model->rhs = durvoRHS;
  model->jacobian = nullptr;
  model->obs_function = durvoRHS_get_OBS;
  model->sens_obs_function = durvoRHS_get_sens_OBS;
  model->y_at_tcon = durvo_Y_at_tcon;
  EXPECT_EQ(simulate_durvo_model(model.get()), 1);
  std::vector<std::vector<double>> states(kLogicStates);
  for (int s = 0; s < kLogicStates; ++s) {
    states[s].assign(model->sim_states[s], model->sim_states[s] + n_times);
  }
  return states;
}

struct Matrix {
  mxArray *array;
  explicit Matrix(size_t rows, const std::vector<double> &values)
      : array(stand_in_create_matrix(rows, values.size() / rows)) {
    std::memcpy(stand_in_matrix_data(array), values.data(), values.size() * sizeof(double));
  }
  explicit Matrix(mxArray *taken) : array(taken) {}
  ~Matrix() { stand_in_destroy_matrix(array); }
  Matrix(const Matrix &) = delete;
  Matrix &operator=(const Matrix &) = delete;
};

class CrossCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = dlopen(PSEUDO_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
    void *symbol = dlsym(module_, "mexFunction");
    ASSERT_NE(symbol, nullptr);
    std::memcpy(&entry_, &symbol, sizeof entry_);
    // The plug-in's own right-hand side stays inside it.
    EXPECT_EQ(dlsym(module_, "durvoRHS"), nullptr);
  }

  // States of the plug-in's run, element (s, i) at s + 26 i.
  std::vector<double> run_plugin(const Experiment &e) {
    const size_t columns = e.t_con.size() - 1;
    std::vector<double> u(PSEUDO_N_CONTROLS * columns);
    for (size_t j = 0; j < columns; ++j) {
      u[PSEUDO_N_CONTROLS * j] = e.stimulus[0];
      u[PSEUDO_N_CONTROLS * j + 1] = e.stimulus[1];
      for (int i = 0; i < PSEUDO_N_STATES; ++i) u[PSEUDO_N_CONTROLS * j + i + 2] = e.inhibitor[i];
    }
    const std::vector<double> u_slope(u.size(), 0.0);
    Matrix pars(1, e.pars), y0(PSEUDO_N_STATES, e.y0), t_s(1, e.t_s), t_con(1, e.t_con),
        controls(PSEUDO_N_CONTROLS, u), slopes(PSEUDO_N_CONTROLS, u_slope),
        options(1, {1e-10, 1e-10});
    const mxArray *prhs[] = {pars.array,     y0.array,     t_s.array,    t_con.array,
                             controls.array, slopes.array, options.array};
    mxArray *plhs[2] = {nullptr, nullptr};
    entry_(2, plhs, 7, prhs);
    Matrix states(plhs[0]), status(plhs[1]);
    EXPECT_EQ(stand_in_matrix_data(status.array)[0], STAND_IN_OK);
    EXPECT_EQ(stand_in_matrix_rows(states.array), static_cast<size_t>(PSEUDO_N_STATES));
    EXPECT_EQ(stand_in_matrix_cols(states.array), e.t_s.size());
    const double *data = stand_in_matrix_data(states.array);
    return std::vector<double>(data, data + PSEUDO_N_STATES * e.t_s.size());
  }

  static void *module_;
  static MexEntry entry_;
};

void *CrossCheck::module_ = nullptr;
MexEntry CrossCheck::entry_ = nullptr;

TEST_F(CrossCheck, PluginPathAgreesWithTheLogicRightHandSide) {
  std::mt19937 random(424242);
  const std::vector<std::vector<double>> switching = {
      {0.0, 10.0}, {0.0, 4.0, 10.0}, {0.0, 2.5, 5.0, 7.5, 10.0}, {0.0, 10.0}, {0.0, 3.3, 10.0}};
  for (size_t n = 0; n < switching.size(); ++n) {
    SCOPED_TRACE(::testing::Message() << "experiment " << n + 1);
    const Experiment e = draw_experiment(random, switching[n]);
    const std::vector<std::vector<double>> logic = run_logic(e);
    const std::vector<double> plugin = run_plugin(e);
    if (HasFailure()) return;
    double largest_change = 0.0;
    for (size_t i = 0; i < e.t_s.size(); ++i) {
      for (int s = 0; s < PSEUDO_N_STATES; ++s) {
        ASSERT_NEAR(plugin[s + PSEUDO_N_STATES * i], logic[s][i], 1e-6)
            << "state " << s << " at t = " << e.t_s[i];
        largest_change = std::fmax(largest_change, std::fabs(logic[s][i] - e.y0[s]));
      }
      EXPECT_EQ(logic[26][i], e.stimulus[0]);
      EXPECT_EQ(logic[27][i], e.stimulus[1]);
    }
    EXPECT_GT(largest_change, 0.05);  // the states did move
  }
}

}  // namespace
