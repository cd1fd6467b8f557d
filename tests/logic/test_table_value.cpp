// The truth-table value formed with shared partial products must be the
// row-by-row value bit for bit, for every input count that takes that path
// and around it, with activations that make signed zeros, infinities and
// NaNs appear in the products.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "logic_rhs.hpp"

namespace {

std::uint64_t bits(double value) {
  std::uint64_t b = 0;
  std::memcpy(&b, &value, sizeof b);
  return b;
}

TEST(TableValue, SharedPartialProductsGiveTheRowByRowBits) {
  const double inf = std::numeric_limits<double>::infinity();
  const double specials[] = {0.0,   -0.0, 1.0,  1e-200,
                             1e200, inf,  -inf, std::numeric_limits<double>::quiet_NaN()};
  std::mt19937 engine(7);
  auto uniform = [&engine]() { return static_cast<double>(engine()) / 4294967296.0; };
  for (int m = 1; m <= 7; ++m) {
    for (int trial = 0; trial < 400; ++trial) {
      double activation[MAX_INPUTS];
      double complement[MAX_INPUTS];
      for (int j = 0; j < m; ++j) {
        const double a = trial % 4 == 0 ? specials[engine() % 8] : uniform();
        activation[j] = a;
        complement[j] = 1.0 - a;
      }
      std::vector<double> table(static_cast<std::size_t>(1) << m);
      for (double &t : table) t = trial % 5 == 0 ? specials[engine() % 8] : uniform() - 0.25;
      const double expected = durvo::table_value_by_rows(table.data(), m, activation, complement);
      const double actual = durvo::table_value(table.data(), m, activation, complement);
      // Which of two NaN factors survives is the compiler's choice.
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << "m " << m << " trial " << trial;
      } else {
        EXPECT_EQ(bits(actual), bits(expected)) << "m " << m << " trial " << trial;
      }
    }
  }
}

}  // namespace
