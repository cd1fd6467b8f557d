// The generated right-hand side and the OR polynomial.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "pseudo_fixture.hpp"

namespace {

using pseudo_network::kStates;

double activation(double x, double n, double k) {
  return (std::pow(k, n) + 1.0) * (std::pow(x, n) / (std::pow(x, n) + std::pow(k, n)));
}

// The model in its defining rounding order, walked from the table.
void reference_rhs(double t, const double *y, const DURVO_model &model, double *ydot) {
  const int j = model.tcon_index;
  const double *p = model.pars;
  for (int i = 0; i < PSEUDO_N_STATES; ++i) {
    const auto &state = kStates[i];
    double h[2] = {0.0, 0.0};
    for (int m = 0; m < state.n_inputs; ++m) {
      const auto &in = state.inputs[m];
      const double level =
          in.from_control
              ? ((t - model.tcon_start) * model.u_slope[in.source][j]) + model.u[in.source][j]
              : y[in.source];
      h[m] = activation(level, p[in.n], p[in.k]);
    }
    const double or_value =
        state.n_inputs == 2
            ? multilinearOr3(p[state.weights[0]], p[state.weights[1]], p[state.weights[2]])
            : 0.0;
    const auto table = pseudo_network::truth_table(state, p, or_value);
    double target;
    if (state.n_inputs == 1) {
      target = (table[0] * (1.0 - h[0])) + (table[1] * h[0]);
    } else {
      target = (((table[0] * (1.0 - h[0])) * (1.0 - h[1])) + ((table[1] * (1.0 - h[0])) * h[1])) +
               ((table[2] * h[0]) * (1.0 - h[1]));
      target = target + ((table[3] * h[0]) * h[1]);
    }
    const double factor =
        (1.0 - model.u[i + 2][j]) + ((t - model.tcon_start) * model.u_slope[i + 2][j]);
    ydot[i] = ((target - y[i]) * p[state.tau]) * factor;
  }
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

using GeneratedModel = PseudoRecord;

TEST_F(GeneratedModel, MatchesTheNetworkTableBitForBit) {
  std::mt19937 random(20261221);
  for (int trial = 0; trial < 200; ++trial) {
    randomise(random);
    const double t = kStart + std::uniform_real_distribution<double>(0.0, 3.0)(random);
    evaluate(t);
    double expected[PSEUDO_N_STATES];
    reference_rhs(t, y(), model_, expected);
    for (int i = 0; i < PSEUDO_N_STATES; ++i) {
      ASSERT_TRUE(same_bits(ydot()[i], expected[i]))
          << "state " << i << " trial " << trial << ": " << ydot()[i] << " vs " << expected[i];
    }
  }
}

TEST_F(GeneratedModel, ReadsOnlyItsInputsAndWritesOnlyYdot) {
  std::mt19937 random(7);
  randomise(random);
  const Snapshot before = snapshot();
  evaluate(kStart + 1.0);
  expect_unchanged_since(before);
  for (int i = 0; i < PSEUDO_N_STATES; ++i) EXPECT_TRUE(std::isfinite(ydot()[i])) << i;
}

// With u = 0 and slope 0 every inhibitor factor is 1; with u = 1 and slope 0
// every derivative is 0; with u = 0 and slope 0.5 the factor is 2 two time
// units into the interval (the slope is added to 1 - u).
TEST_F(GeneratedModel, InhibitorFactorScalesEachDerivative) {
  std::mt19937 random(11);
  randomise(random);
  const double t = kStart + 2.0;
  for (int r = 2; r < PSEUDO_N_CONTROLS; ++r) u(r) = slope(r) = 0.0;
  evaluate(t);
  const std::vector<double> uninhibited(ydot(), ydot() + PSEUDO_N_STATES);
  for (int i = 0; i < PSEUDO_N_STATES; ++i) ASSERT_NE(uninhibited[i], 0.0) << i;

  for (int r = 2; r < PSEUDO_N_CONTROLS; ++r) u(r) = 1.0;
  evaluate(t);
  for (int i = 0; i < PSEUDO_N_STATES; ++i) EXPECT_EQ(ydot()[i], 0.0) << i;

  for (int r = 2; r < PSEUDO_N_CONTROLS; ++r) {
    u(r) = 0.0;
    slope(r) = 0.5;
  }
  evaluate(t);
  for (int i = 0; i < PSEUDO_N_STATES; ++i) EXPECT_EQ(ydot()[i], 2.0 * uninhibited[i]) << i;

  // One inhibitor acts on its own state only.
  for (int r = 2; r < PSEUDO_N_CONTROLS; ++r) slope(r) = 0.0;
  u(2 + 17) = 1.0;
  evaluate(t);
  for (int i = 0; i < PSEUDO_N_STATES; ++i)
    EXPECT_EQ(ydot()[i], i == 17 ? 0.0 : uninhibited[i]) << i;
}

// With n = 2 and k = 1 the activations of levels 0 and 1 are exactly 0 and 1,
// so every target is exactly one entry of the state's truth table.
class ExactTargets : public PseudoRecord {
 protected:
  void SetUp() override {
    PseudoRecord::SetUp();
    set_hill_and_rates(2.0, 1.0, 1.0);
    set_dyadic_weights();
  }
  double w(int state, int m) const { return pars_[kStates[state].weights[m]]; }
  double or_weights(int state) const {
    return multilinearOr3(w(state, 0), w(state, 1), w(state, 2));
  }
  // ydot[i] = target - y[i] with tau 1 and factor 1.
  void expect_target(int state, double target) {
    EXPECT_EQ(ydot()[state], target - y()[state]) << "state " << state;
  }
};

TEST_F(ExactTargets, OneInputStatesAtLevelsZeroAndOne) {
  for (double level : {0.0, 1.0}) {
    for (int s = 0; s < PSEUDO_N_STATES; ++s) y()[s] = level;
    u(0) = u(1) = level;
    evaluate(kStart + 0.75);
    for (int i = 0; i < PSEUDO_N_STATES; ++i) {
      if (kStates[i].n_inputs != 1) continue;
      const bool negated = kStates[i].inputs[0].negated;
      const bool present = negated ? level == 0.0 : level == 1.0;
      expect_target(i, present ? w(i, 0) : 0.0);
    }
  }
  EXPECT_TRUE(kStates[16].inputs[0].negated && kStates[24].inputs[0].negated);
}

struct TwoInputCase {
  int state;
  int first_source;
  double first_level;
  int second_source;
  double second_level;
  int expected;  // 0: zero, 1: w1, 2: w2, 3: multilinearOr3(w1, w2, w3)
};

TEST_F(ExactTargets, TwoInputStates) {
  const TwoInputCase cases[] = {
      {1, 3, 0, 19, 0, 0},  {1, 3, 1, 19, 0, 1},  {1, 3, 0, 19, 1, 2},  {1, 3, 1, 19, 1, 3},
      {4, 2, 0, 19, 0, 0},  {4, 2, 1, 19, 0, 1},  {4, 2, 0, 19, 1, 2},  {4, 2, 1, 19, 1, 3},
      {15, 8, 1, 12, 0, 3}, {15, 8, 1, 12, 1, 1}, {15, 8, 0, 12, 0, 2}, {15, 8, 0, 12, 1, 0},
      {22, 6, 1, 7, 0, 3},  {22, 6, 1, 7, 1, 1},  {22, 6, 0, 7, 0, 2},  {22, 6, 0, 7, 1, 0},
  };
  for (const auto &c : cases) {
    for (int s = 0; s < PSEUDO_N_STATES; ++s) y()[s] = 0.5;
    y()[c.first_source] = c.first_level;
    y()[c.second_source] = c.second_level;
    evaluate(kStart);
    const double targets[] = {0.0, w(c.state, 0), w(c.state, 1), or_weights(c.state)};
    SCOPED_TRACE(::testing::Message()
                 << "state " << c.state << " inputs " << c.first_level << ", " << c.second_level);
    expect_target(c.state, targets[c.expected]);
  }
}

TEST_F(ExactTargets, StimuliFeedStatesSixAndFive) {
  // A level of 1 from the value alone, from value and slope, and from the
  // slope alone; the slope counts from the interval's start.
  struct Case {
    double value, rate, t;
  };
  for (const Case c : {Case{1.0, 0.0, kStart + 5.0}, Case{0.5, 0.25, kStart + 2.0},
                       Case{0.0, 0.5, kStart + 2.0}}) {
    u(0) = u(1) = c.value;
    slope(0) = slope(1) = c.rate;
    evaluate(c.t);
    expect_target(6, w(6, 0));
    expect_target(5, w(5, 0));
    EXPECT_EQ(w(6, 0), pars_[96]);
  }
  u(0) = u(1) = 0.5;
  slope(0) = slope(1) = 0.25;
  evaluate(kStart);
  const double h = activation(0.5, 2.0, 1.0);
  expect_target(6, (0.0 * (1.0 - h)) + (w(6, 0) * h));
  expect_target(5, (0.0 * (1.0 - h)) + (w(5, 0) * h));
}

TEST_F(ExactTargets, StateAtItsTargetStandsStillUnderAnyInhibitor) {
  for (int s = 0; s < PSEUDO_N_STATES; ++s) y()[s] = 1.0;
  u(0) = u(1) = 1.0;
  evaluate(kStart);
  std::vector<double> target(PSEUDO_N_STATES);
  for (int i = 0; i < PSEUDO_N_STATES; ++i) target[i] = ydot()[i] + y()[i];
  // States whose inputs all sit at 1 keep their target when they move to it
  // themselves, unless they feed each other; set each alone.
  std::mt19937 random(3);
  for (int i = 0; i < PSEUDO_N_STATES; ++i) {
    bool feeds_itself = false;
    for (int m = 0; m < kStates[i].n_inputs; ++m) {
      feeds_itself |= !kStates[i].inputs[m].from_control && kStates[i].inputs[m].source == i;
    }
    ASSERT_FALSE(feeds_itself);
    for (int s = 0; s < PSEUDO_N_STATES; ++s) y()[s] = 1.0;
    y()[i] = target[i];
    u(i + 2) = std::uniform_real_distribution<double>(-2.0, 3.0)(random);
    slope(i + 2) = std::uniform_real_distribution<double>(-1.0, 1.0)(random);
    evaluate(kStart + 1.5);
    EXPECT_EQ(ydot()[i], 0.0) << "state " << i;
  }
}

TEST_F(GeneratedModel, NonFiniteValuesPassIntoYdot) {
  std::mt19937 random(5);
  randomise(random);
  evaluate(kStart);
  const std::vector<double> finite(ydot(), ydot() + PSEUDO_N_STATES);
  // State 3 feeds states 0 and 1 and its own formula.
  y()[3] = std::numeric_limits<double>::quiet_NaN();
  evaluate(kStart);
  for (int i = 0; i < PSEUDO_N_STATES; ++i) {
    if (i == 0 || i == 1 || i == 3) {
      EXPECT_TRUE(std::isnan(ydot()[i])) << i;
    } else {
      EXPECT_EQ(ydot()[i], finite[i]) << i;
    }
  }
  // An infinite input level makes the activation inf / inf, NaN, which reaches
  // ydot (the zero table entry is tested with a finite level further down).
  y()[3] = 0.5;
  pars_[37] = 2.0;
  pars_[38] = 1.0;
  y()[5] = std::numeric_limits<double>::infinity();
  evaluate(kStart);
  EXPECT_TRUE(std::isnan(ydot()[11]));
}

// The zero entry of a one-input table is still multiplied by its factor: an
// infinite activation then gives NaN exactly, where dropping the zero product
// would give an infinite target. (n 1, k -2 and level 2 make the activation
// -1 x 2/0 = -inf, not NaN.)
TEST_F(GeneratedModel, ZeroTableEntryOfAOneInputStateStillMultiplies) {
  const double infinity = std::numeric_limits<double>::infinity();
  ASSERT_EQ(activation(2.0, 1.0, -2.0), -infinity);
  for (int i = 0; i < PSEUDO_N_STATES; ++i) {
    const auto &state = kStates[i];
    if (state.n_inputs != 1) continue;
    set_hill_and_rates(2.0, 1.0, 1.0);
    set_dyadic_weights();
    for (int s = 0; s < PSEUDO_N_STATES; ++s) y()[s] = 0.5;
    for (int r = 0; r < PSEUDO_N_CONTROLS; ++r) u(r) = slope(r) = 0.0;
    const auto &input = state.inputs[0];
    pars_[input.n] = 1.0;
    pars_[input.k] = -2.0;
    if (input.from_control) {
      u(input.source) = 2.0;
    } else {
      y()[input.source] = 2.0;
    }
    evaluate(kStart);
    EXPECT_TRUE(std::isnan(ydot()[i])) << "state " << i << ": " << ydot()[i];
  }
}

// tcon_index is -1 before the first switching time and -2 without any:
// there is no column to read, and the integration must fail.
TEST_F(GeneratedModel, RefusesARecordOutsideEveryControlInterval) {
  std::mt19937 random(19);
  randomise(random);
  for (int index : {-1, -2}) {
    N_VConst(0.25, ydot_vector_);
    model_.tcon_index = index;
    EXPECT_LT(durvoRHS(kStart, y_vector_, ydot_vector_, &model_), 0) << index;
    for (int i = 0; i < PSEUDO_N_STATES; ++i) EXPECT_EQ(ydot()[i], 0.25) << i;
  }
}

TEST(MultilinearOr3, BooleanCornersAreTheirOr) {
  for (int row = 0; row < 8; ++row) {
    const double a = (row >> 2) & 1, b = (row >> 1) & 1, c = row & 1;
    EXPECT_EQ(multilinearOr3(a, b, c), row == 0 ? 0.0 : 1.0) << row;
  }
  EXPECT_EQ(multilinearOr3(0.5, 0.5, 0.5), 7.0 / 8.0);
}

TEST(MultilinearOr3, SumsEightRowsLeftToRight) {
  std::mt19937 random(13);
  std::uniform_real_distribution<double> draw(0.0, 1.0);
  for (int trial = 0; trial < 1000; ++trial) {
    const double a = draw(random), b = draw(random), c = draw(random);
    const double terms[8] = {(((1.0 - a) * 0.0) * (1.0 - b)) * (1.0 - c),
                             ((1.0 - a) * (1.0 - b)) * c,
                             ((1.0 - a) * b) * (1.0 - c),
                             ((1.0 - a) * b) * c,
                             (a * (1.0 - b)) * (1.0 - c),
                             (a * (1.0 - b)) * c,
                             (a * b) * (1.0 - c),
                             (a * b) * c};
    double sum = terms[0];
    for (int r = 1; r < 8; ++r) sum += terms[r];
    ASSERT_TRUE(same_bits(multilinearOr3(a, b, c), sum)) << a << " " << b << " " << c;
    ASSERT_NEAR(sum, 1.0 - (1.0 - a) * (1.0 - b) * (1.0 - c), 1e-15);
  }
  EXPECT_TRUE(std::isnan(multilinearOr3(std::numeric_limits<double>::infinity(), 0.0, 0.0)));
}

}  // namespace
