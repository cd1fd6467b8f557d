// The integration driver: sampling, restarts at switching times, failures
// part-way and the statistics a run leaves.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core_models.hpp"

namespace {

using core_test::make_model;
using core_test::ModelPtr;
using core_test::Sizes;

TEST(Driver, DecayAcrossSwitchingTimesMatchesTheExponential) {
  Sizes sizes;
  sizes.n_times = 11;
  sizes.n_tcon = 3;
  ModelPtr model = make_model(sizes);
  model->pars[0] = 0.3;
  model->y0[0] = 2.0;
  model->rtol = 1e-10;
  model->atol = 1e-12;
  core_test::set_switching_times(model.get(), {0.0, 5.0, 10.0});
  model->rhs = core_test::decay_rhs;
  model->y_at_tcon = core_test::no_switch;

  ASSERT_EQ(simulate_durvo_model(model.get()), 1);
  EXPECT_EQ(model->sim_states[0][0], 2.0);
  for (int i = 1; i < 11; ++i)
    EXPECT_NEAR(model->sim_states[0][i], 2.0 * std::exp(-0.3 * i), 1e-8) << "output " << i;
  EXPECT_GE(model->stats->flag, 0);
  EXPECT_EQ(model->stats->sens_on, 0);
  EXPECT_EQ(model->tcon_index, 1);
  EXPECT_EQ(model->tcon_start, 5.0);
}

}  // namespace
