// The exported durvoRHS of one library variant: built once per variant with
// DURVO_TEST_VARIANT naming the variant its durvoRHS must be.
#include <gtest/gtest.h>

#include <vector>

#include "logic_rhs.hpp"
#include "logic_rhs_fixture.hpp"

namespace {

constexpr durvo::Inhibition kVariant = durvo::Inhibition::DURVO_TEST_VARIANT;
constexpr durvo::Inhibition kOtherVariant =
    kVariant == durvo::Inhibition::input ? durvo::Inhibition::derivative : durvo::Inhibition::input;

// Controls on both an input species and the species itself, so the two
// variants give different derivatives.
TEST(DurvoRhsExport, IsThisBuildsVariantAndIgnoresTime) {
  std::vector<double> pars;
  durvo_test::append_block(pars, 0, {}, {}, 1.5);
  durvo_test::append_block(pars, 2, {{0, 0.4, 2.0}, {INPUT_ON, 0.0, 0.0}}, {0.1, 0.3, 0.6, 0.9},
                           2.0);
  durvo_test::LogicRhsRecord record(pars, {0.6, 0.2}, {0.3, 0.4});

  ASSERT_EQ(durvo::logic_rhs<kVariant>(record.y(), record.ydot(), record.model()), 0);
  const std::vector<double> expected = {record.derivative(0), record.derivative(1)};
  ASSERT_EQ(durvo::logic_rhs<kOtherVariant>(record.y(), record.ydot(), record.model()), 0);
  ASSERT_FALSE(durvo_test::same_bits(record.derivative(1), expected[1]));

  for (const double t : {0.0, 3.5, 1e6}) {
    record.fill_derivatives(-1.0);
    EXPECT_EQ(durvoRHS(t, record.y(), record.ydot(), record.model()), 0);
    for (int s = 0; s < 2; ++s) {
      EXPECT_TRUE(durvo_test::same_bits(record.derivative(s), expected[s]))
          << "t " << t << ", s " << s;
    }
  }
}

// The variant that the R checks assume comes from the same object as
// durvoRHS.
TEST(DurvoRhsExport, NamesItsOwnVariantForTheChecks) {
  EXPECT_EQ(durvo::build_rhs_variant(), kVariant);
}

}  // namespace
