// The logic right-hand side in both variants, called through the template so
// that one run covers the two library builds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "logic_rhs.hpp"
#include "logic_rhs_fixture.hpp"

namespace {

using durvo::Inhibition;
using durvo_test::append_block;
using durvo_test::LogicInput;
using durvo_test::LogicRhsRecord;
using durvo_test::same_bits;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The model's formulas evaluated directly, in the order in which they are
// written: activations through normHill, each row's product left to right
// with the table value last, rows summed upward from 0.0.
std::vector<double> reference_derivatives(Inhibition variant, const std::vector<double> &pars,
                                          const std::vector<double> &y,
                                          const std::vector<double> &u) {
  const int n_states = static_cast<int>(y.size());
  std::vector<double> ydot(y.size());
  int g = 0;
  for (int s = 0; s < n_states; ++s) {
    const int m = static_cast<int>(std::trunc(pars[g]));
    if (m <= 0) {
      ydot[s] = variant == Inhibition::input ? (0.0 - y[s]) * pars[g + 1] : 0.0;
      g += 2;
      continue;
    }
    std::vector<double> a(m);
    for (int j = 0; j < m; ++j) {
      const int e = g + 1 + 3 * j;
      const int idx = static_cast<int>(std::trunc(pars[e]));
      const double k = pars[e + 1];
      const double n = pars[e + 2];
      if (idx == INPUT_ON) {
        a[j] = 1.0;
      } else if (idx == INPUT_OFF) {
        a[j] = 0.0;
      } else if (variant == Inhibition::input) {
        const double h = normHill((1.0 - u[idx]) * y[idx], n, k);
        a[j] = h;
        if (h < 0) a[j] = 0.0;
        if (h > 1) a[j] = 1.0;
      } else {
        a[j] = normHill(y[idx], n, k);
      }
    }
    const int tt = g + 1 + 3 * m;
    const int c = static_cast<int>(std::pow(2.0, m));
    double b = 0.0;
    for (int i = 0; i < c; ++i) {
      double p = 1.0;
      for (int j = 0; j < m; ++j) {
        const int bit = (i / static_cast<int>(std::pow(2.0, m - 1 - j))) % 2;
        p = bit == 1 ? p * a[j] : p * (1.0 - a[j]);
      }
      p = p * pars[tt + i];
      b = b + p;
    }
    const double tau = pars[tt + c];
    ydot[s] = variant == Inhibition::input ? (b - y[s]) * tau : (1.0 - u[s]) * ((b - y[s]) * tau);
    g = tt + c + 1;
  }
  return ydot;
}

template <Inhibition variant>
std::vector<double> evaluate(LogicRhsRecord &record, int n_states) {
  record.fill_derivatives(-12345.0);
  EXPECT_EQ(durvo::logic_rhs<variant>(record.y(), record.ydot(), record.model()), 0);
  std::vector<double> ydot(n_states);
  for (int s = 0; s < n_states; ++s) ydot[s] = record.derivative(s);
  return ydot;
}

struct BlockCase {
  std::string name;
  std::vector<double> pars;
  std::vector<double> y;
  std::vector<double> u;  // column 0 of one control row per state
};

void PrintTo(const BlockCase &c, std::ostream *os) { *os << c.name; }

std::vector<BlockCase> block_cases() {
  std::vector<BlockCase> cases;
  {
    BlockCase c{"no_one_and_two_inputs_with_input_on", {}, {0.3, 0.6, 0.45}, {0.2, 0.1, 0.4}};
    append_block(c.pars, 0, {}, {}, 1.5);
    append_block(c.pars, 1, {{0, 0.5, 3.0}}, {0.1, 0.9}, 2.0);
    append_block(c.pars, 2, {{1, 0.35, 2.2}, {INPUT_ON, 7.0, 9.0}}, {0.3, 0.7, 0.2, 0.95}, 0.8);
    cases.push_back(c);
  }
  {
    // Large cancelling table values: any other summation order rounds
    // differently.
    BlockCase c{"three_inputs_cancelling_table", {}, {0.37, 0.81, 0.13, 0.5}, {0.0, 0.3, 0.1, 0.2}};
    append_block(c.pars, 0, {}, {}, 0.7);
    append_block(c.pars, 0, {}, {}, 1.1);
    append_block(c.pars, 0, {}, {}, 2.3);
    append_block(c.pars, 3, {{0, 0.4, 2.0}, {1, 0.6, 1.7}, {2, 0.2, 3.3}},
                 {1e16, 1.0, -1e16, 3.0, 0.5, -2.0, 7.0, 1e-3}, 1.3);
    cases.push_back(c);
  }
  {
    // Truncated codes: 2.9 declares two inputs, -1.5 is INPUT_ON, -0.5 is
    // state 0; 0.7, -0.9 and -3 declare none and make two-entry blocks.
    BlockCase c{
        "truncated_counts_and_indices", {}, {0.6, 0.2, 0.9, 0.4, 0.7}, {0.1, 0.2, 0.3, 0.4, 0.5}};
    append_block(c.pars, 0.7, {}, {}, 1.25);
    append_block(c.pars, 2.9, {{-1.5, 0.3, 2.0}, {-0.5, 0.45, 1.5}}, {0.0, 0.25, 0.5, 1.0}, 1.7);
    append_block(c.pars, -0.9, {}, {}, 0.5);
    append_block(c.pars, -3, {}, {}, 2.0);
    append_block(c.pars, 1.2, {{1.9, 0.5, 2.0}}, {0.8, 0.05}, 3.0);
    cases.push_back(c);
  }
  {
    BlockCase c{"input_off_and_exponent_zero", {}, {0.2, 0.8}, {0.5, 0.0}};
    append_block(c.pars, 2, {{INPUT_OFF, 0.1, 0.1}, {1, 0.3, 0.0}}, {0.1, 0.4, 0.6, 0.9}, 1.0);
    append_block(c.pars, 1, {{0, 0.4, 0.0}}, {0.25, 0.75}, 2.0);
    cases.push_back(c);
  }
  {
    // Levels above 1, a negative level with an odd exponent, a negative level
    // with a non-integer exponent (NaN), and a control of 1 on an input.
    BlockCase c{"clamping_and_nan", {}, {1.7, -0.4, -0.3, 0.6}, {0.0, 0.0, 0.2, 1.0}};
    append_block(c.pars, 1, {{0, 0.5, 2.0}}, {0.2, 0.9}, 1.0);
    append_block(c.pars, 1, {{1, 0.5, 3.0}}, {0.6, 0.1}, 1.0);
    append_block(c.pars, 1, {{2, 0.5, 2.5}}, {0.3, 0.7}, 1.0);
    append_block(c.pars, 2, {{3, 0.5, 2.0}, {0, 0.5, 2.0}}, {0.1, 0.2, 0.3, 0.4}, 0.9);
    cases.push_back(c);
  }
  {
    BlockCase c{"non_finite_parameters_pass_through", {}, {0.5, 0.5}, {0.0, 0.0}};
    append_block(c.pars, 1, {{1, 0.5, 2.0}}, {kNaN, 1.0}, 1.0);
    append_block(c.pars, 1, {{0, 0.5, 2.0}}, {0.0, 1.0}, kInf);
    cases.push_back(c);
  }
  {
    // A wide block: 10 inputs over the same few states, 1024 rows.
    BlockCase c{"ten_inputs", {}, {0.3, 0.7, 0.5}, {0.1, 0.2, 0.3}};
    append_block(c.pars, 0, {}, {}, 1.0);
    append_block(c.pars, 0, {}, {}, 1.0);
    std::vector<LogicInput> inputs;
    for (int j = 0; j < 10; ++j)
      inputs.push_back({static_cast<double>(j % 2), 0.2 + 0.05 * j, 1.0 + 0.3 * j});
    std::vector<double> table;
    for (int i = 0; i < 1024; ++i) table.push_back(std::fmod(i * 0.37, 1.0));
    append_block(c.pars, 10, inputs, table, 1.4);
    cases.push_back(c);
  }
  return cases;
}

class LogicRhsBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(LogicRhsBlocks, BothVariantsMatchTheFormulasBitwise) {
  const BlockCase &c = GetParam();
  const int n = static_cast<int>(c.y.size());
  LogicRhsRecord record(c.pars, c.y, c.u);
  const std::vector<double> input = evaluate<Inhibition::input>(record, n);
  const std::vector<double> derivative = evaluate<Inhibition::derivative>(record, n);
  const std::vector<double> input_expected =
      reference_derivatives(Inhibition::input, c.pars, c.y, c.u);
  const std::vector<double> derivative_expected =
      reference_derivatives(Inhibition::derivative, c.pars, c.y, c.u);
  for (int s = 0; s < n; ++s) {
    EXPECT_TRUE(same_bits(input[s], input_expected[s]))
        << "input inhibition, species " << s << ": " << input[s] << " vs " << input_expected[s];
    EXPECT_TRUE(same_bits(derivative[s], derivative_expected[s]))
        << "derivative inhibition, species " << s << ": " << derivative[s] << " vs "
        << derivative_expected[s];
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LogicRhsBlocks, ::testing::ValuesIn(block_cases()),
                         [](const auto &info) { return info.param.name; });

// Two inputs written out as the closed formula, for both variants.
TEST(LogicRhs, TwoInputFormula) {
  std::vector<double> pars;
  append_block(pars, 0, {}, {}, 1.0);
  append_block(pars, 0, {}, {}, 1.0);
  append_block(pars, 2, {{0, 0.4, 2.0}, {1, 0.55, 3.0}}, {0.15, 0.6, 0.35, 0.9}, 1.7);
  const std::vector<double> y = {0.3, 0.65, 0.4};
  LogicRhsRecord record(pars, y, {0.0, 0.0, 0.25});
  const double a0 = normHill(0.3, 2.0, 0.4);
  const double a1 = normHill(0.65, 3.0, 0.55);
  const double b = 0.0 + (1.0 - a0) * (1.0 - a1) * 0.15 + (1.0 - a0) * a1 * 0.6 +
                   a0 * (1.0 - a1) * 0.35 + a0 * a1 * 0.9;
  EXPECT_TRUE(same_bits(evaluate<Inhibition::input>(record, 3)[2], (b - 0.4) * 1.7));
  EXPECT_TRUE(same_bits(evaluate<Inhibition::derivative>(record, 3)[2], 0.75 * ((b - 0.4) * 1.7)));
}

TEST(LogicRhs, ClosedFormsOfSingleBlocks) {
  std::vector<double> pars;
  append_block(pars, 0, {}, {}, 2.0);                                   // s0: no inputs
  append_block(pars, 0, {}, {}, 0.0);                                   // s1: tau 0
  append_block(pars, 1, {{INPUT_ON, 0.5, 2.0}}, {0.125, 0.875}, 1.0);   // s2
  append_block(pars, 1, {{INPUT_OFF, 0.5, 2.0}}, {0.125, 0.875}, 1.0);  // s3
  append_block(pars, 1, {{0, 0.5, 2.0}}, {0.0, 1.0}, 1.0);              // s4: activation of s0
  append_block(pars, 1, {{0, 0.5, 2.0}}, {1.0, 0.0}, 1.0);              // s5: inhibition by s0
  append_block(pars, 1, {{6, 0.5, 2.0}}, {0.0, 1.0}, 1.0);              // s6: level 1.5 > 1
  const std::vector<double> y = {0.4, 0.3, 0.0, 0.0, 0.1, 0.1, 1.5};
  LogicRhsRecord record(pars, y, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
  const std::vector<double> input = evaluate<Inhibition::input>(record, 7);
  const std::vector<double> derivative = evaluate<Inhibition::derivative>(record, 7);
  const double a = normHill(0.4, 2.0, 0.5);

  EXPECT_EQ(input[0], -0.8);
  EXPECT_EQ(derivative[0], 0.0);
  EXPECT_EQ(input[1], 0.0);
  EXPECT_EQ(input[2], 0.875);  // B is the second table value exactly
  EXPECT_EQ(input[3], 0.125);
  EXPECT_EQ(derivative[2], 0.875);
  EXPECT_EQ(input[4], a - 0.1);
  EXPECT_EQ(input[5], (1.0 - a) - 0.1);
  EXPECT_EQ(input[6], 1.0 - 1.5);                           // clamped to exactly 1
  EXPECT_EQ(derivative[6], normHill(1.5, 2.0, 0.5) - 1.5);  // used as it comes
  EXPECT_GT(normHill(1.5, 2.0, 0.5), 1.0);
}

// An INPUT_ON or INPUT_OFF entry still holds a k and an n, which nothing
// reads: whatever they are, NaN and infinities included, the activation is
// exactly 1.0 or 0.0, in both variants.
TEST(LogicRhs, InputOnAndOffIgnoreTheirThresholdAndExponent) {
  const LogicInput parameters[] = {{0, 0.5, 2.0},  {0, kNaN, kNaN},  {0, kNaN, 2.0},
                                   {0, 0.5, kNaN}, {0, kInf, -kInf}, {0, 0.0, 0.0},
                                   {0, -1.0, 0.5}, {0, 1e308, 1e308}};
  for (const LogicInput &p : parameters) {
    std::vector<double> pars;
    append_block(pars, 1, {{INPUT_ON, p.k, p.n}}, {0.125, 0.875}, 2.0);
    append_block(pars, 1, {{INPUT_OFF, p.k, p.n}}, {0.125, 0.875}, 2.0);
    // Mixed with a state input: row products are 1 or 0 times its terms.
    append_block(pars, 2, {{INPUT_OFF, p.k, p.n}, {0, 0.5, 2.0}}, {0.1, 0.3, 0.6, 0.9}, 1.0);
    append_block(pars, 2, {{0, 0.5, 2.0}, {INPUT_ON, p.k, p.n}}, {0.1, 0.3, 0.6, 0.9}, 1.0);
    const std::vector<double> y = {0.25, 0.5, 0.4, 0.7};
    LogicRhsRecord record(pars, y, {0.0, 0.0, 0.5, 0.5});
    const std::vector<double> input = evaluate<Inhibition::input>(record, 4);
    const std::vector<double> derivative = evaluate<Inhibition::derivative>(record, 4);
    const double a = normHill(0.25, 2.0, 0.5);
    // Row sums from 0.0, each product left to right with the table value
    // last, as the right-hand side forms them.
    const double on_off_row = ((1.0 * (1.0 - a)) * 0.1 + (1.0 * a) * 0.3);
    const double b_off = 0.0 + on_off_row + (0.0 * (1.0 - a)) * 0.6 + (0.0 * a) * 0.9;
    const double b_on =
        0.0 + ((1.0 - a) * 0.0) * 0.1 + ((1.0 - a) * 1.0) * 0.3 + (a * 0.0) * 0.6 + (a * 1.0) * 0.9;
    SCOPED_TRACE(testing::Message() << "k " << p.k << ", n " << p.n);
    EXPECT_TRUE(same_bits(input[0], (0.875 - 0.25) * 2.0));
    EXPECT_TRUE(same_bits(input[1], (0.125 - 0.5) * 2.0));
    EXPECT_TRUE(same_bits(input[2], (b_off - 0.4) * 1.0));
    EXPECT_TRUE(same_bits(input[3], (b_on - 0.7) * 1.0));
    EXPECT_TRUE(same_bits(derivative[0], (1.0 - 0.0) * ((0.875 - 0.25) * 2.0)));
    EXPECT_TRUE(same_bits(derivative[1], (1.0 - 0.0) * ((0.125 - 0.5) * 2.0)));
    EXPECT_TRUE(same_bits(derivative[2], (1.0 - 0.5) * ((b_off - 0.4) * 1.0)));
    EXPECT_TRUE(same_bits(derivative[3], (1.0 - 0.5) * ((b_on - 0.7) * 1.0)));
  }
}

TEST(LogicRhs, ControlsActWhereTheVariantSays) {
  std::vector<double> pars;
  append_block(pars, 0, {}, {}, 1.0);
  append_block(pars, 1, {{0, 0.5, 2.0}}, {0.2, 0.9}, 2.0);
  append_block(pars, 1, {{0, 0.5, 2.0}}, {0.2, 0.9}, 2.0);
  const std::vector<double> y = {0.7, 0.3, 0.3};
  // Control 1 on species 0 (an input), 1 on species 1, 0.5 on species 2.
  LogicRhsRecord record(pars, y, {1.0, 1.0, 0.5});
  const std::vector<double> input = evaluate<Inhibition::input>(record, 3);
  const std::vector<double> derivative = evaluate<Inhibition::derivative>(record, 3);
  // Input inhibition: species 0 counts as off wherever it is an input.
  EXPECT_EQ(input[1], (0.2 - 0.3) * 2.0);
  EXPECT_EQ(input[2], (0.2 - 0.3) * 2.0);
  // Derivative inhibition: species 1 frozen, species 2 halved.
  const double b = 0.0 + (1.0 - normHill(0.7, 2.0, 0.5)) * 0.2 + normHill(0.7, 2.0, 0.5) * 0.9;
  EXPECT_EQ(derivative[1], 0.0);
  EXPECT_EQ(derivative[2], 0.5 * ((b - 0.3) * 2.0));
}

TEST(LogicRhs, NoStatesWritesNothing) {
  std::vector<double> pars;
  append_block(pars, 0, {}, {}, 1.0);
  LogicRhsRecord record(pars, {0.5}, {0.0});
  record.model()->n_states = 0;
  record.fill_derivatives(42.0);
  EXPECT_EQ(durvo::logic_rhs<Inhibition::input>(record.y(), record.ydot(), record.model()), 0);
  EXPECT_EQ(durvo::logic_rhs<Inhibition::derivative>(record.y(), record.ydot(), record.model()), 0);
  EXPECT_EQ(record.derivative(0), 42.0);
}

// Blocks that cannot be read safely: more inputs than the fixed store holds,
// a count that is no number, or a block running past the vector. The species
// and every later one (whose blocks cannot be found) get NaN; earlier species
// keep their derivatives. The vectors are exact-size heap arrays, so a read
// past them fails under AddressSanitizer.
TEST(LogicRhs, UnreadableBlocksGiveNaNFromThereOn) {
  struct Case {
    const char *what;
    double count;
    int extra_entries;  // entries after the count, fewer than the block needs
  };
  const Case cases[] = {
      {"31 inputs", MAX_INPUTS + 1.0, 40},
      {"31.5 inputs", MAX_INPUTS + 1.5, 10},
      {"1e300 inputs", 1e300, 5},
      {"+inf inputs", kInf, 5},
      {"NaN inputs", kNaN, 5},
      {"two inputs, vector too short", 2.0, 9},
      {"no inputs, no tau", 0.0, 0},
  };
  for (const Case &c : cases) {
    std::vector<double> pars;
    append_block(pars, 1, {{INPUT_ON, 0.5, 2.0}}, {0.0, 0.5}, 1.0);
    pars.push_back(c.count);
    for (int i = 0; i < c.extra_entries; ++i) pars.push_back(0.25);
    LogicRhsRecord record(pars, {0.0, 0.1, 0.2}, {0.0, 0.0, 0.0});
    const std::vector<double> input = evaluate<Inhibition::input>(record, 3);
    const std::vector<double> derivative = evaluate<Inhibition::derivative>(record, 3);
    EXPECT_EQ(input[0], 0.5) << c.what;
    EXPECT_EQ(derivative[0], 0.5) << c.what;
    for (int s = 1; s < 3; ++s) {
      EXPECT_TRUE(std::isnan(input[s])) << c.what << ", species " << s;
      EXPECT_TRUE(std::isnan(derivative[s])) << c.what << ", species " << s;
    }
  }
}

// An input code that names no state is never used to index the state: the
// activation is NaN and only that species is affected.
TEST(LogicRhs, InputCodeOutsideTheStatesGivesNaNForThatSpecies) {
  for (const double code : {3.0, 1e12, -3.0, -1e12, kNaN}) {
    std::vector<double> pars;
    append_block(pars, 1, {{code, 0.5, 2.0}}, {0.0, 1.0}, 1.0);
    append_block(pars, 0, {}, {}, 2.0);
    append_block(pars, 1, {{INPUT_ON, 0.5, 2.0}}, {0.0, 0.5}, 1.0);
    LogicRhsRecord record(pars, {0.1, 0.2, 0.3}, {0.0, 0.0, 0.0});
    const std::vector<double> input = evaluate<Inhibition::input>(record, 3);
    const std::vector<double> derivative = evaluate<Inhibition::derivative>(record, 3);
    EXPECT_TRUE(std::isnan(input[0])) << code;
    EXPECT_TRUE(std::isnan(derivative[0])) << code;
    EXPECT_EQ(input[1], -0.4) << code;
    EXPECT_EQ(input[2], 0.5 - 0.3) << code;
    EXPECT_EQ(derivative[2], 0.5 - 0.3) << code;
  }
}

}  // namespace
