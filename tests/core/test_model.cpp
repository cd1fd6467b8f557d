// Creation and release of the experiment record and its statistics record.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "core_models.hpp"

namespace {

using core_test::make_model;
using core_test::ModelPtr;
using core_test::Sizes;

Sizes typical_sizes() {
  Sizes sizes;
  sizes.n_states = 5;
  sizes.n_observables = 3;
  sizes.n_pars = 4;
  sizes.n_opt_pars = 2;
  sizes.n_times = 4;
  sizes.n_opt_ics = 1;
  sizes.n_stimuli = 2;
  sizes.n_tcon = 3;
  sizes.exp_num = 7;
  return sizes;
}

TEST(ModelRecord, AllocationStoresCountsAndDefaults) {
  ModelPtr model = make_model(typical_sizes());
  EXPECT_EQ(model->n_states, 5);
  EXPECT_EQ(model->n_observables, 3);
  EXPECT_EQ(model->n_pars, 4);
  EXPECT_EQ(model->n_opt_pars, 2);
  EXPECT_EQ(model->n_times, 4);
  EXPECT_EQ(model->n_opt_ics, 1);
  EXPECT_EQ(model->n_stimuli, 2);
  EXPECT_EQ(model->n_tcon, 3);
  EXPECT_EQ(model->exp_num, 7);
  EXPECT_EQ(model->n_sens, 3);

  for (int o = 0; o < 3; ++o) {
    EXPECT_EQ(model->index_observables[o], o);
    EXPECT_EQ(model->obs_scale[o], 1.0);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(model->exp_data[o][i], 0.0);
      EXPECT_EQ(model->data_weight[o][i], 1.0);
    }
  }
  for (int k = 0; k < 2; ++k) EXPECT_EQ(model->index_opt_pars[k], k);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(model->t_s[i], static_cast<double>(i));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(model->t_con[i], static_cast<double>(i));
  for (int r = 0; r < 2; ++r) {
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(model->u[r][j], 1.0);
      EXPECT_EQ(model->u_slope[r][j], 0.0);
    }
  }
  EXPECT_EQ(model->t_0, 0.0);
  EXPECT_EQ(model->t_f, 3.0);

  EXPECT_EQ(model->rtol, 1e-6);
  EXPECT_EQ(model->atol, 1e-6);
  EXPECT_EQ(model->max_step_size, DBL_MAX);
  EXPECT_EQ(model->max_num_steps, 1000000);
  EXPECT_EQ(model->max_error_test_fails, 50);
  EXPECT_EQ(model->use_jacobian, 0);
  EXPECT_EQ(model->compute_sens, 0);
  EXPECT_EQ(model->aux_real, 0.001);
  EXPECT_EQ(model->obs_by_function, 0);
  EXPECT_EQ(model->sens_obs_by_function, 0);
}

// Fields without a specified value start neutral, never as heap contents.
TEST(ModelRecord, UnsetFieldsStartNeutral) {
  ModelPtr model = make_model(typical_sizes());
  for (int p = 0; p < 4 + 1; ++p) EXPECT_EQ(model->pars[p], 0.0) << "pars " << p;
  for (int s = 0; s < 5; ++s) EXPECT_EQ(model->y0[s], 0.0);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(model->opt_pars_a[k], 0.0);
    EXPECT_EQ(model->opt_pars_b[k], 0.0);
    EXPECT_EQ(model->opt_pars_c[k], 0.0);
  }
  EXPECT_EQ(model->index_opt_ics[0], 0);
  EXPECT_EQ(model->opt_ics_a[0], 0.0);
  EXPECT_EQ(model->opt_ics_b[0], 0.0);
  EXPECT_EQ(model->opt_ics_c[0], 0.0);
  EXPECT_EQ(model->tcon_start, 0.0);
  EXPECT_EQ(model->tcon_index, 0);
  EXPECT_EQ(model->rhs, nullptr);
  EXPECT_EQ(model->jacobian, nullptr);
  EXPECT_EQ(model->obs_function, nullptr);
  EXPECT_EQ(model->sens_obs_function, nullptr);
  EXPECT_EQ(model->y_at_tcon, nullptr);

  for (int i = 0; i < 4; ++i) {
    for (int s = 0; s < 5; ++s) {
      EXPECT_TRUE(std::isnan(model->sim_states[s][i]));
      for (int p = 0; p < 3; ++p) EXPECT_TRUE(std::isnan(model->sens_states[s][p][i]));
    }
    for (int o = 0; o < 3; ++o) {
      EXPECT_TRUE(std::isnan(model->sim_observables[o][i]));
      for (int p = 0; p < 3; ++p) EXPECT_TRUE(std::isnan(model->sens_observables[o][p][i]));
    }
  }

  const DURVO_model_stats &stats = *model->stats;
  EXPECT_EQ(stats.flag, 0);
  EXPECT_EQ(stats.sens_on, 0);
  for (long counter : {stats.num_steps, stats.num_rhs_evals, stats.num_lin_solv_setups,
                       stats.num_nonlin_solv_iters, stats.num_nonlin_solv_conv_fails,
                       stats.num_err_test_fails, stats.sens_num_rhs_evals, stats.num_rhs_evals_sens,
                       stats.sens_num_lin_solv_setups, stats.sens_num_nonlin_solv_iters,
                       stats.sens_num_nonlin_solv_conv_fails, stats.sens_num_err_test_fails})
    EXPECT_EQ(counter, 0);
  EXPECT_EQ(stats.n_extra, 0);
  EXPECT_EQ(stats.extra, nullptr);
}

TEST(ModelRecord, AllCountsZeroGiveEmptyArrays) {
  ModelPtr model = make_model(Sizes{0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(model->t_f, -1.0);
  EXPECT_EQ(model->n_sens, 0);
  EXPECT_EQ(model->max_num_steps, 1000000);
  EXPECT_EQ(model->rtol, 1e-6);
  ASSERT_NE(model->stats, nullptr);
}

TEST(ModelRecord, ControlTablesOfOneOrNoSwitchingTimeHaveEmptyRows) {
  for (int n_tcon : {0, 1}) {
    Sizes sizes;
    sizes.n_stimuli = 3;
    sizes.n_tcon = n_tcon;
    ModelPtr model = make_model(sizes);
    ASSERT_NE(model->u, nullptr);
    ASSERT_NE(model->u_slope, nullptr);
    if (n_tcon == 1) {
      EXPECT_EQ(model->t_con[0], 0.0);
    }
  }
}

// Every sensitivity table is walked by the record's counts; the sanitizer
// tree reports any row left behind or freed twice.
TEST(ModelRecord, SensitivityTablesHaveOneRowPerParameter) {
  ModelPtr model = make_model(typical_sizes());
  for (int s = 0; s < 5; ++s)
    for (int p = 0; p < 3; ++p)
      for (int i = 0; i < 4; ++i) model->sens_states[s][p][i] = s + p + i;
  for (int o = 0; o < 3; ++o)
    for (int p = 0; p < 3; ++p)
      for (int i = 0; i < 4; ++i) model->sens_observables[o][p][i] = o + p + i;
  EXPECT_EQ(model->sens_states[4][2][3], 9.0);
}

TEST(ModelRecord, StatisticsReleaseTheirExtraBlock) {
  ModelPtr model = make_model(Sizes());
  model->stats->n_extra = 3;
  model->stats->extra = static_cast<double *>(std::calloc(3, sizeof(double)));
  model.reset();  // a leak or a double free shows in the sanitizer tree

  DURVO_model_stats *alone =
      static_cast<DURVO_model_stats *>(std::calloc(1, sizeof(DURVO_model_stats)));
  free_DURVO_model_stats(alone);
  SUCCEED();
}

}  // namespace
