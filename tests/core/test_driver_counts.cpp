// The driver's sensitivity counts, formed in 64 bits: a record whose counts
// were raised after allocation past what any record can hold has no index
// list, and its run fails as when the list cannot be had.
#include <gtest/gtest.h>

#include <climits>

#include "core_models.hpp"

namespace {

using core_test::make_model;
using core_test::ModelPtr;
using core_test::Sizes;

TEST(DriverCounts, CountsPastTheLargestIntFailTheRun) {
  struct Case {
    const char *what;
    int n_opt_ics;      // at allocation
    int raised_n_pars;  // then raised to
    int raised_n_opt_pars;
  };
  const Case cases[] = {
      {"n_opt_pars + n_opt_ics past it", 1, 2, INT_MAX},
      {"the spare index n_pars + q past it", 2, INT_MAX, 0},
  };
  for (const Case &c : cases) {
    for (int compute_sens : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.what << ", compute_sens " << compute_sens);
      Sizes sizes;
      sizes.n_pars = 2;
      sizes.n_times = 2;
      sizes.n_opt_ics = c.n_opt_ics;
      ModelPtr model = make_model(sizes);
      ASSERT_NE(model, nullptr);
      model->rhs = core_test::clock_rhs;
      model->t_s[0] = 0.0;
      model->t_s[1] = 1.0;
      model->n_pars = c.raised_n_pars;
      model->n_opt_pars = c.raised_n_opt_pars;
      model->compute_sens = compute_sens;
      model->stats->flag = 99;
      EXPECT_EQ(simulate_durvo_model(model.get()), 0);
      EXPECT_EQ(model->stats->flag, 0);
      EXPECT_EQ(model->stats->num_steps, -1);  // no integrator yet
      EXPECT_EQ(model->stats->sens_on, compute_sens);
    }
  }
}

}  // namespace
