// A record that holds only what the generated model may read (pars, u,
// u_slope, tcon_start, tcon_index; everything else zero), with state and
// derivative vectors of 26 entries.
#ifndef DURVO_MEX_TESTING_PSEUDO_FIXTURE_HPP
#define DURVO_MEX_TESTING_PSEUDO_FIXTURE_HPP

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pseudo_model.h"
#include "pseudo_network.hpp"

class PseudoRecord : public ::testing::Test {
 protected:
  static constexpr int kColumns = 3;
  static constexpr int kColumn = 1;
  static constexpr double kStart = 3.0;

  void SetUp() override {
    ASSERT_EQ(SUNContext_Create(nullptr, &context_), 0);
    y_vector_ = N_VNew_Serial(PSEUDO_N_STATES, context_);
    ydot_vector_ = N_VNew_Serial(PSEUDO_N_STATES, context_);
    ASSERT_NE(y_vector_, nullptr);
    ASSERT_NE(ydot_vector_, nullptr);
    N_VConst(0.0, y_vector_);
    N_VConst(0.0, ydot_vector_);
    pars_.assign(PSEUDO_N_PARS, 0.0);
    u_.assign(PSEUDO_N_CONTROLS, std::vector<double>(kColumns, 0.0));
    u_slope_.assign(PSEUDO_N_CONTROLS, std::vector<double>(kColumns, 0.0));
    for (int r = 0; r < PSEUDO_N_CONTROLS; ++r) {
      u_rows_.push_back(u_[r].data());
      u_slope_rows_.push_back(u_slope_[r].data());
    }
    std::memset(&model_, 0, sizeof model_);
    model_.pars = pars_.data();
    model_.u = u_rows_.data();
    model_.u_slope = u_slope_rows_.data();
    model_.tcon_start = kStart;
    model_.tcon_index = kColumn;
  }

  void TearDown() override {
    if (ydot_vector_ != nullptr) N_VDestroy(ydot_vector_);
    if (y_vector_ != nullptr) N_VDestroy(y_vector_);
    SUNContext_Free(&context_);
  }

  double *y() { return NV_DATA_S(y_vector_); }
  double *ydot() { return NV_DATA_S(ydot_vector_); }
  double &u(int row) { return u_[row][kColumn]; }
  double &slope(int row) { return u_slope_[row][kColumn]; }

  void evaluate(double t) { ASSERT_EQ(durvoRHS(t, y_vector_, ydot_vector_, &model_), 0); }

  // Everything a call may read: the state, the parameters, both control
  // tables and the record itself.
  struct Snapshot {
    std::vector<double> y;
    std::vector<double> pars;
    std::vector<std::vector<double>> u;
    std::vector<std::vector<double>> u_slope;
    DURVO_model record;
  };
  Snapshot snapshot() {
    Snapshot taken{std::vector<double>(y(), y() + PSEUDO_N_STATES), pars_, u_, u_slope_, {}};
    std::memcpy(&taken.record, &model_, sizeof model_);
    return taken;
  }
  void expect_unchanged_since(const Snapshot &before) {
    EXPECT_EQ(std::vector<double>(y(), y() + PSEUDO_N_STATES), before.y);
    EXPECT_EQ(pars_, before.pars);
    EXPECT_EQ(u_, before.u);
    EXPECT_EQ(u_slope_, before.u_slope);
    EXPECT_EQ(std::memcmp(&before.record, &model_, sizeof model_), 0);
  }

  // Every input with exponent n and threshold k, every rate tau.
  void set_hill_and_rates(double n, double k, double tau) {
    for (const auto &state : pseudo_network::kStates) {
      for (int m = 0; m < state.n_inputs; ++m) {
        pars_[state.inputs[m].n] = n;
        pars_[state.inputs[m].k] = k;
      }
      pars_[state.tau] = tau;
    }
  }

  // Weights that are exact in binary, distinct per entry.
  void set_dyadic_weights() {
    for (int p = 86; p < PSEUDO_N_PARS; ++p) pars_[p] = (1 + (p - 86) % 7) / 8.0;
  }

  // Random levels, parameters and controls in every column.
  void randomise(std::mt19937 &random) {
    auto draw = [&random](double low, double high) {
      return std::uniform_real_distribution<double>(low, high)(random);
    };
    for (int s = 0; s < PSEUDO_N_STATES; ++s) y()[s] = draw(0.0, 1.2);
    for (const auto &state : pseudo_network::kStates) {
      for (int m = 0; m < state.n_inputs; ++m) {
        pars_[state.inputs[m].n] = draw(0.5, 4.0);
        pars_[state.inputs[m].k] = draw(0.1, 1.5);
      }
      pars_[state.tau] = draw(0.1, 5.0);
    }
    for (int p = 86; p < PSEUDO_N_PARS; ++p) pars_[p] = draw(0.0, 1.0);
    for (int r = 0; r < PSEUDO_N_CONTROLS; ++r) {
      for (int j = 0; j < kColumns; ++j) {
        u_[r][j] = draw(0.0, 1.0);
        // Stimulus levels stay non-negative: pow of a negative level with a
        // fractional exponent is NaN.
        u_slope_[r][j] = r < 2 ? draw(0.0, 0.5) : draw(-0.5, 0.5);
      }
    }
  }

  SUNContext context_ = nullptr;
  N_Vector y_vector_ = nullptr;
  N_Vector ydot_vector_ = nullptr;
  std::vector<double> pars_;
  std::vector<std::vector<double>> u_;
  std::vector<std::vector<double>> u_slope_;
  std::vector<double *> u_rows_;
  std::vector<double *> u_slope_rows_;
  DURVO_model model_;
};

#endif
