// Creation and release of the experiment record and its statistics record.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>

#include "core_models.hpp"
#include "heap_watch.hpp"

// Under AddressSanitizer the heap is the sanitizer's, and so is its count.
#if defined(__SANITIZE_ADDRESS__)
#define HEAP_OF_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_OF_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef HEAP_OF_ADDRESS_SANITIZER
// From the sanitizer's runtime (its header does not come with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using core_test::make_model;
using core_test::ModelPtr;
using core_test::Sizes;
using heap_test::HeapWatch;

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

// Fields without a default value start neutral, never as heap contents:
// every block the record gets from malloc comes filled with a non-zero
// pattern, which a fresh process's heap would not show.
TEST(ModelRecord, UnsetFieldsStartNeutral) {
  ModelPtr model;
  {
    HeapWatch filled(HeapWatch::Answer::serve_filled);
    model = make_model(typical_sizes());
    ASSERT_GE(filled.requests(), 1);
  }
  ASSERT_NE(model, nullptr);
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

// A control table is one heap block, its row pointers followed by the rows:
// the distance between two rows is the row length, and a table of empty rows
// has no room for a value behind its pointers.
TEST(ModelRecord, ControlTablesOfOneOrNoSwitchingTimeHaveEmptyRows) {
  for (int n_tcon : {0, 1, 2, 4}) {
    SCOPED_TRACE(testing::Message() << "n_tcon " << n_tcon);
    Sizes sizes;
    sizes.n_stimuli = 3;
    sizes.n_tcon = n_tcon;
    ModelPtr model = make_model(sizes);
    const std::ptrdiff_t row_length = n_tcon > 1 ? n_tcon - 1 : 0;
    for (double **table : {model->u, model->u_slope}) {
      ASSERT_NE(table, nullptr);
      for (int r = 0; r + 1 < 3; ++r) EXPECT_EQ(table[r + 1] - table[r], row_length) << "row " << r;
    }
    // Every row holds its row_length values of its own: filling all of u
    // leaves u_slope and the tables beside it as they were.
    for (int r = 0; r < 3; ++r)
      for (std::ptrdiff_t c = 0; c < row_length; ++c) model->u[r][c] = 7.0;
    for (int r = 0; r < 3; ++r)
      for (std::ptrdiff_t c = 0; c < row_length; ++c) {
        EXPECT_EQ(model->u[r][c], 7.0);
        EXPECT_EQ(model->u_slope[r][c], 0.0);
      }
    for (int t = 0; t < sizes.n_times; ++t) EXPECT_TRUE(std::isnan(model->sim_states[0][t]));
    for (int i = 0; i < n_tcon; ++i) EXPECT_EQ(model->t_con[i], i);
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

// Bytes the heap has handed out and not taken back.
long long heap_bytes_in_use() {
#ifdef HEAP_OF_ADDRESS_SANITIZER
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
  return static_cast<long long>(mallinfo2().uordblks);
#endif
}

// The extra block is released with its record exactly when n_extra is above
// 0. The block is far larger than a small record, so the heap's count of
// bytes in use shows whether it went.
TEST(ModelRecord, StatisticsReleaseTheirExtraBlock) {
  const long long extra_bytes = 64 * 1024;  // served from the heap, not mapped
  ModelPtr model = make_model(Sizes());
  model->stats->n_extra = 3;
  model->stats->extra = static_cast<double *>(std::malloc(extra_bytes));
  long long before = heap_bytes_in_use();
  model.reset();
  EXPECT_GE(before - heap_bytes_in_use(), extra_bytes);

  // With n_extra 0 the block is not the record's: only the record goes.
  double *block = static_cast<double *>(std::malloc(extra_bytes));
  DURVO_model_stats *alone =
      static_cast<DURVO_model_stats *>(std::calloc(1, sizeof(DURVO_model_stats)));
  alone->extra = block;
  before = heap_bytes_in_use();
  free_DURVO_model_stats(alone);
  EXPECT_LT(before - heap_bytes_in_use(), extra_bytes);
  std::free(block);
}

}  // namespace

// A record whose size in bytes cannot be represented is refused before any
// block is carved; a wrapped-around size would be a small block written far
// past its end. The heap is not even asked: the watch refuses every request,
// and counts it, so that neither the heap nor the pieces laid out before the
// oversized one can be what refuses the record.
TEST(ModelRecord, RecordsLargerThanTheAddressSpaceAreRefused) {
  const int most = std::numeric_limits<int>::max();
  struct Case {
    const char *what;
    int n_states, n_observables, n_opt_pars, n_times, n_stimuli, n_tcon;
  };
  const Case cases[] = {
      {"states x output times", most, 0, 0, most, 0, 0},
      {"observables x output times", 0, most, 0, most, 0, 0},
      {"control rows x intervals", 0, 0, 0, 0, most, most},
      {"states x parameters x output times", 1 << 20, 0, 1 << 20, 1 << 24, 0, 0},
  };
  for (const Case &c : cases) {
    HeapWatch refusing(HeapWatch::Answer::refuse_every);
    DURVO_model *model = allocate_DURVO_model(c.n_states, c.n_observables, 0, c.n_opt_pars,
                                              c.n_times, 0, c.n_stimuli, c.n_tcon, 0);
    refusing.stop();
    EXPECT_EQ(model, nullptr) << c.what;
    EXPECT_EQ(refusing.requests(), 0) << c.what;
  }
}

// n_sens and the length of pars are formed in 64 bits: past the largest int
// the record cannot be had (n_sens is an int field, and the sensitivity
// index list names the spare parameters n_pars + q by int). Up to it the
// record is asked of the heap in full, which the watch then refuses, so
// that no case touches gigabytes.
TEST(ModelRecord, DerivedCountsPastTheLargestIntAreRefused) {
  const int most = std::numeric_limits<int>::max();
  struct Case {
    const char *what;
    int n_pars, n_opt_pars, n_opt_ics;
    bool fits;
  };
  const Case cases[] = {
      {"pars of n_pars + n_opt_ics past the largest int", most, 0, 1, false},
      {"pars past it by its spare entries", 1, 0, most, false},
      {"n_sens past it", 0, most, 1, false},
      {"both past it", most, most, most, false},
      {"pars of exactly the largest int", most - 1, 0, 1, true},
      {"n_sens of exactly the largest int", 0, most - 1, 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HeapWatch refusing(HeapWatch::Answer::refuse_every);
    DURVO_model *model =
        allocate_DURVO_model(1, 0, c.n_pars, c.n_opt_pars, 2, c.n_opt_ics, 0, 0, 0);
    refusing.stop();
    EXPECT_EQ(model, nullptr);
    free_DURVO_model(model);
    if (c.fits) {
      // The largest count's doubles at least: formed wide, not wrapped.
      EXPECT_GE(refusing.requests(), 1);
      EXPECT_GE(refusing.largest_request(), sizeof(double) * static_cast<std::size_t>(most));
    } else {
      EXPECT_EQ(refusing.requests(), 0);
    }
  }
}

// Whichever request fails, the record is not had and every block it got
// before is released: the record's block when its statistics cannot be had.
TEST(ModelRecord, AFailedAllocationKeepsNothing) {
  int failing = 1;
  for (;; ++failing) {
    SCOPED_TRACE(testing::Message() << "request " << failing << " fails");
    HeapWatch failing_one(HeapWatch::Answer::fail_one, failing);
    DURVO_model *model = make_model(typical_sizes()).release();
    failing_one.stop();
    if (failing_one.requests() < failing) {
      // Every request was served: the record was had.
      EXPECT_NE(model, nullptr);
      free_DURVO_model(model);
      break;
    }
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(failing_one.blocks_kept(), 0);
    failing_one.release_kept();
  }
  // At least the record's block and its statistics were each made to fail.
  EXPECT_GT(failing, 2);
}
