// Hill transforms and the logic model's hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "durvo/logic.h"
#include "logic_rhs_fixture.hpp"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct HillCase {
  const char *what;
  double x, n, k;
  double norm_hill;  // expected, bitwise (NaN matches NaN)
  double hill;
};

// Expected values follow from the definitions with exact arithmetic where
// the operations are exact, otherwise from the written association.
const HillCase kHillCases[] = {
    {"exponent 0 gives 1 and 0.5", 0.3, 0.0, 7.0, 1.0, 0.5},
    {"exponent 0 even for a NaN level", kNaN, 0.0, kNaN, 1.0, 0.5},
    {"level 0", 0.0, 2.0, 0.5, 0.0, 0.0},
    {"level 0 and threshold 0 is 0/0", 0.0, 2.0, 0.0, kNaN, kNaN},
    {"level at threshold", 0.5, 3.0, 0.5, (0.125 + 1.0) * 0.5, 0.5},
    {"level above 1 exceeds 1", 2.0, 2.0, 1.0, 1.6, 0.8},
    {"threshold 0", 0.25, 3.0, 0.0, 1.0, 1.0},
    {"negative level, non-integer exponent", -0.5, 1.5, 0.5, kNaN, kNaN},
    {"negative level, odd exponent", -0.5, 3.0, 1.0, 2.0 * (-0.125 / 0.875), -0.125 / 0.875},
};

class HillFunctions : public ::testing::TestWithParam<HillCase> {};

TEST_P(HillFunctions, MatchDefinitionBitwise) {
  const HillCase &c = GetParam();
  EXPECT_TRUE(durvo_test::same_bits(normHill(c.x, c.n, c.k), c.norm_hill))
      << c.what << ": normHill = " << normHill(c.x, c.n, c.k);
  EXPECT_TRUE(durvo_test::same_bits(hill_function(c.x, c.n, c.k), c.hill))
      << c.what << ": hill_function = " << hill_function(c.x, c.n, c.k);
}

INSTANTIATE_TEST_SUITE_P(Cases, HillFunctions, ::testing::ValuesIn(kHillCases));

// normHill's association is fixed: quotient first, then the factor k^n + 1.
// These arguments make the other associations round differently.
TEST(HillFunctions, NormHillAssociation) {
  const double x = 0.7, n = 2.3, k = 0.45;
  const double x_pow = std::pow(x, n);
  const double k_pow = std::pow(k, n);
  const double expected = (k_pow + 1.0) * (x_pow / (x_pow + k_pow));
  EXPECT_TRUE(durvo_test::same_bits(normHill(x, n, k), expected));
  const double hill = x_pow / (k_pow + x_pow);
  EXPECT_TRUE(durvo_test::same_bits(hill_function(x, n, k), hill));
  // Level 1 maps to 1 up to rounding.
  EXPECT_NEAR(normHill(1.0, n, k), 1.0, 1e-15);
}

TEST(LogicHooks, ChangeNothing) {
  std::vector<double> pars;
  durvo_test::append_block(pars, 0, {}, {}, 1.0);
  durvo_test::LogicRhsRecord record(pars, {0.25}, {0.0});
  DURVO_model *model = record.model();
  double observable_row[2] = {3.0, 4.0};
  double *observables[1] = {observable_row};
  model->n_observables = 1;
  model->n_times = 2;
  model->sim_observables = observables;
  DURVO_model before;
  std::memcpy(&before, model, sizeof before);

  durvoRHS_get_OBS(model);
  durvoRHS_get_sens_OBS(model);
  durvo_Y_at_tcon(model, record.y(), 1.0);
  linear_transfer_function();

  EXPECT_EQ(std::memcmp(&before, model, sizeof before), 0);
  EXPECT_EQ(observable_row[0], 3.0);
  EXPECT_EQ(observable_row[1], 4.0);
  EXPECT_EQ(NV_Ith_S(record.y(), 0), 0.25);
}

}  // namespace
