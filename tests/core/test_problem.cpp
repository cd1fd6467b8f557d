// The problem record: gathering at creation, the decision-vector scatter, the
// callback setters and the failed-run store.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "core_models.hpp"
#include "durvo/problem.h"
#include "heap_watch.hpp"

namespace {

using heap_test::HeapWatch;

struct ProblemFree {
  void operator()(DURVO_problem *problem) const { free_DURVO_problem(problem); }
};
using ProblemPtr = std::unique_ptr<DURVO_problem, ProblemFree>;

// The caller's array of model pointers; the problem must never release it.
// A std::vector's buffer does not come from malloc, so a free() of it would
// be reported by AddressSanitizer.
struct Experiments {
  std::vector<DURVO_model *> models;
  ProblemPtr problem;

  void make_problem() {
    problem.reset(allocate_DURVO_problem(static_cast<int>(models.size()), models.data()));
  }
};

DURVO_model *new_model(int n_states, int n_observables, int n_pars, int n_opt_pars, int n_times,
                       int n_opt_ics) {
  return allocate_DURVO_model(n_states, n_observables, n_pars, n_opt_pars, n_times, n_opt_ics, 0, 0,
                              0);
}

// Three experiments sharing two optimised parameters, with 1, 0 and 2
// optimised initial conditions; every source value is distinct.
Experiments three_experiments() {
  Experiments e;
  const int n_opt_ics[] = {1, 0, 2};
  for (int i = 0; i < 3; ++i) {
    DURVO_model *model = new_model(3, 1, 4, 2, 1, n_opt_ics[i]);
    for (int p = 0; p < 4; ++p) model->pars[p] = 100.0 * i + p;
    for (int s = 0; s < 3; ++s) model->y0[s] = 10.0 * i + s + 0.5;
    // Index lists that differ from the positions, set before creation.
    model->index_opt_pars[0] = 3;
    model->index_opt_pars[1] = 0;
    for (int k = 0; k < 2; ++k) {
      model->opt_pars_a[k] = 1000.0 * i + k + 0.1;
      model->opt_pars_b[k] = 1000.0 * i + k + 0.2;
      model->opt_pars_c[k] = 1000.0 * i + k + 0.3;
    }
    for (int j = 0; j < n_opt_ics[i]; ++j) {
      model->index_opt_ics[j] = 2 - j;
      model->opt_ics_a[j] = 500.0 * i + j + 0.1;
      model->opt_ics_b[j] = 500.0 * i + j + 0.2;
      model->opt_ics_c[j] = 500.0 * i + j + 0.3;
    }
    e.models.push_back(model);
  }
  e.make_problem();
  return e;
}

TEST(ProblemRecord, GathersTheDecisionVectorByPosition) {
  Experiments e = three_experiments();
  const DURVO_problem *p = e.problem.get();
  EXPECT_EQ(p->n_models, 3);
  EXPECT_EQ(p->models, e.models.data());
  EXPECT_EQ(p->n_opt_pars, 2);
  EXPECT_EQ(p->n_opt_ics_total, 3);
  EXPECT_EQ(p->n_x, 5);
  // Shared block from the first model's pars[0] and pars[1], by position,
  // whatever index_opt_pars says; then experiment 0's y0[0], then experiment
  // 2's y0[0] and y0[1] (by position too, whatever index_opt_ics says).
  const double current[] = {0.0, 1.0, 0.5, 20.5, 21.5};
  const double a[] = {0.1, 1.1, 0.1, 1000.1, 1001.1};
  const double b[] = {0.2, 1.2, 0.2, 1000.2, 1001.2};
  const double c[] = {0.3, 1.3, 0.3, 1000.3, 1001.3};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p->current_x[i], current[i]) << i;
    EXPECT_EQ(p->x_a[i], a[i]) << i;
    EXPECT_EQ(p->x_a_copy[i], a[i]) << i;
    EXPECT_EQ(p->x_b[i], b[i]) << i;
    EXPECT_EQ(p->x_c[i], c[i]) << i;
  }
  EXPECT_NE(p->x_a, p->x_a_copy);
}

TEST(ProblemRecord, SettingsAndDataCount) {
  Experiments e;
  e.models.push_back(new_model(2, 3, 1, 0, 10, 0));
  e.models.push_back(new_model(2, 2, 1, 0, 5, 0));
  e.make_problem();
  const DURVO_problem *p = e.problem.get();
  EXPECT_EQ(p->n_data, 40);
  EXPECT_EQ(p->n_x, 0);
  EXPECT_EQ(p->n_fails, 0);
  EXPECT_EQ(p->n_stat_fails, 0);
  EXPECT_EQ(p->max_stat_fails, 1000);
  EXPECT_EQ(p->stat_fails, nullptr);
  EXPECT_EQ(p->aux_int_1, 0);
  EXPECT_EQ(p->aux_real_1, DBL_MAX);
  EXPECT_EQ(p->aux_int_2, 0);
  EXPECT_EQ(p->aux_real_2, DBL_MAX);
  EXPECT_EQ(p->aux_int_3, 500);
  EXPECT_EQ(p->aux_int_4, 1000);
  EXPECT_EQ(p->aux_int_5, 0);
  EXPECT_EQ(p->nthreads, 1);
}

// More data points than an int holds: the count stops at the largest int.
// Only the counts are read, so small records with raised counts serve.
TEST(ProblemRecord, DataCountSaturates) {
  struct Case {
    const char *name;
    std::vector<std::pair<int, int>> counts;  // n_observables, n_times per model
    int expected;
  };
  const Case cases[] = {
      {"one product past the range", {{46341, 46341}}, INT_MAX},
      {"a sum past the range", {{2, 1 << 30}, {1, 1}}, INT_MAX},
      {"the sum far past the range", {{1 << 30, 1 << 30}, {1 << 30, 1 << 30}, {3, 5}}, INT_MAX},
      {"exactly the largest int", {{1, INT_MAX - 15}, {3, 5}}, INT_MAX},
      {"within the range", {{46340, 46340}, {3, 5}}, 46340 * 46340 + 15},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Experiments e;
    for (std::size_t i = 0; i < c.counts.size(); ++i) {
      DURVO_model *model = new_model(1, 1, 1, 0, 1, 0);
      model->n_observables = c.counts[i].first;
      model->n_times = c.counts[i].second;
      e.models.push_back(model);
    }
    e.make_problem();
    EXPECT_EQ(e.problem->n_data, c.expected);
    for (DURVO_model *model : e.models) model->n_observables = model->n_times = 1;
  }
}

// The decision vector's length is summed in 64 bits and must fit an int;
// past it the problem cannot be had, and the models stay the caller's. Only
// the counts are read before the arrays exist, so small records with raised
// counts serve. Up to the largest int the problem gets its record and asks
// for its arrays in full, which the watch refuses (nothing touches
// gigabytes).
TEST(ProblemRecord, DecisionVectorsPastTheLargestIntAreRefused) {
  struct Case {
    const char *name;
    int n_opt_pars;              // of the first model
    std::vector<int> n_opt_ics;  // per model
    bool fits;
  };
  const Case cases[] = {
      {"initial conditions past the largest int", 0, {1 << 30, 1 << 30}, false},
      {"shared parameters and initial conditions past it", INT_MAX, {0, 1}, false},
      {"exactly the largest int", 1, {INT_MAX - 6, 5}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DURVO_model *> models;
    for (int n_opt_ics : c.n_opt_ics) {
      DURVO_model *model = new_model(1, 1, 1, 0, 1, 0);
      model->n_opt_ics = n_opt_ics;
      models.push_back(model);
    }
    models[0]->n_opt_pars = c.n_opt_pars;
    HeapWatch array_refused(HeapWatch::Answer::fail_from, 2);
    DURVO_problem *problem = allocate_DURVO_problem(static_cast<int>(models.size()), models.data());
    array_refused.stop();
    EXPECT_EQ(problem, nullptr);
    EXPECT_EQ(array_refused.blocks_kept(), 0);
    array_refused.release_kept();
    if (c.fits) {
      EXPECT_GE(array_refused.requests(), 2);
      EXPECT_GE(array_refused.largest_request(),
                sizeof(double) * static_cast<std::size_t>(INT_MAX));
    } else {
      EXPECT_EQ(array_refused.requests(), 0);
    }
    for (DURVO_model *model : models) {
      model->n_opt_pars = model->n_opt_ics = 0;
      free_DURVO_model(model);
    }
  }
}

// Whichever of its requests fails, the problem is not had, keeps nothing and
// leaves the models to the caller, unchanged.
TEST(ProblemRecord, AFailedAllocationKeepsNothing) {
  Experiments e;
  e.models.push_back(new_model(3, 1, 4, 2, 1, 1));
  e.models.push_back(new_model(3, 1, 4, 2, 1, 2));
  int failing = 1;
  for (;; ++failing) {
    SCOPED_TRACE(testing::Message() << "request " << failing << " fails");
    HeapWatch failing_one(HeapWatch::Answer::fail_one, failing);
    e.make_problem();
    failing_one.stop();
    if (failing_one.requests() < failing) {
      // Every request was served.
      ASSERT_NE(e.problem, nullptr);
      EXPECT_EQ(e.problem->n_x, 5);
      break;
    }
    EXPECT_EQ(e.problem, nullptr);
    EXPECT_EQ(failing_one.blocks_kept(), 0);
    failing_one.release_kept();
  }
  // The record and its five arrays were each made to fail.
  EXPECT_EQ(failing, 7);
}

TEST(ProblemRecord, ScatterFollowsTheIndexLists) {
  Experiments e = three_experiments();  // index_opt_pars is 3, 0
  double x[] = {-1.0, -2.0, -3.0, -4.0, -5.0};
  set_DURVO_problem_pars(x, e.problem.get());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(e.problem->current_x[i], x[i]);
  for (int i = 0; i < 3; ++i) {
    const DURVO_model *model = e.models[i];
    EXPECT_EQ(model->pars[3], -1.0) << i;
    EXPECT_EQ(model->pars[0], -2.0) << i;
    EXPECT_EQ(model->pars[1], 100.0 * i + 1) << i;
    EXPECT_EQ(model->pars[2], 100.0 * i + 2) << i;
  }
  // index_opt_ics is 2, 1, ...: experiment 0 gets x[2] in y0[2], experiment
  // 2 gets x[3] in y0[2] and x[4] in y0[1].
  EXPECT_EQ(e.models[0]->y0[2], -3.0);
  EXPECT_EQ(e.models[0]->y0[0], 0.5);
  EXPECT_EQ(e.models[1]->y0[2], 12.5);
  EXPECT_EQ(e.models[2]->y0[2], -4.0);
  EXPECT_EQ(e.models[2]->y0[1], -5.0);
  EXPECT_EQ(e.models[2]->y0[0], 20.5);
  EXPECT_EQ(e.problem->x_a[0], 0.1);

  // One index named twice: the later entry wins.
  for (DURVO_model *model : e.models) model->index_opt_pars[0] = model->index_opt_pars[1] = 2;
  set_DURVO_problem_pars(x, e.problem.get());
  for (const DURVO_model *model : e.models) EXPECT_EQ(model->pars[2], -2.0);
}

TEST(ProblemRecord, EmptyDecisionVectorChangesNothing) {
  Experiments e;
  e.models.push_back(new_model(2, 1, 3, 0, 2, 0));
  e.models[0]->pars[0] = 7.0;
  e.models[0]->y0[0] = 8.0;
  e.make_problem();
  double unused = 99.0;
  set_DURVO_problem_pars(&unused, e.problem.get());
  EXPECT_EQ(e.models[0]->pars[0], 7.0);
  EXPECT_EQ(e.models[0]->y0[0], 8.0);
}

// Without a first model there is no count of shared parameters to read.
TEST(ProblemRecord, NoModels) {
  Experiments e;
  e.make_problem();
  EXPECT_EQ(e.problem->n_models, 0);
  EXPECT_EQ(e.problem->n_opt_pars, 0);
  EXPECT_EQ(e.problem->n_x, 0);
  set_DURVO_problem_rhs(e.problem.get(), core_test::decay_rhs, core_test::no_switch);
}

// Every release accepts NULL, as free does.
TEST(Release, EveryFreeFunctionAcceptsNull) {
  free_DURVO_model_stats(nullptr);
  free_DURVO_model(nullptr);
  free_DURVO_problem(nullptr);
}

void other_obs(DURVO_model *) {}

TEST(ProblemRecord, SettersFillOnlyTheirSlots) {
  Experiments e;
  for (int i = 0; i < 2; ++i) e.models.push_back(new_model(1, 1, 1, 0, 1, 0));
  e.make_problem();
  set_DURVO_problem_rhs(e.problem.get(), core_test::decay_rhs, core_test::no_switch);
  for (const DURVO_model *model : e.models) {
    EXPECT_EQ(model->rhs, &core_test::decay_rhs);
    EXPECT_EQ(model->y_at_tcon, &core_test::no_switch);
    EXPECT_EQ(model->obs_function, nullptr);
    EXPECT_EQ(model->sens_obs_function, nullptr);
  }
  set_DURVO_problem_obs_function(e.problem.get(), other_obs, nullptr);
  set_DURVO_problem_rhs(e.problem.get(), core_test::clock_rhs, nullptr);
  for (const DURVO_model *model : e.models) {
    EXPECT_EQ(model->rhs, &core_test::clock_rhs);
    EXPECT_EQ(model->y_at_tcon, nullptr);
    EXPECT_EQ(model->obs_function, &other_obs);
    EXPECT_EQ(model->sens_obs_function, nullptr);
    EXPECT_EQ(model->obs_by_function, 0);
  }
}

// The store takes a record while it holds no more than max_stat_fails, so it
// ends at 1001 records; the free of a full store (with extra blocks in some
// records) must leave nothing behind under LeakSanitizer.
TEST(FailedRunStore, GrowsToOneMoreThanTheLimit) {
  Experiments e;
  for (int i = 0; i < 2; ++i) e.models.push_back(new_model(1, 1, 1, 0, 1, 0));
  e.make_problem();
  DURVO_problem *p = e.problem.get();

  std::vector<DURVO_model_stats *> moved;
  for (int call = 0; call < 1001; ++call) {
    DURVO_model *model = e.models[call % 2];
    DURVO_model_stats *held = model->stats;
    held->flag = -call;
    if (call % 100 == 0) {
      held->n_extra = 3;
      held->extra = static_cast<double *>(std::malloc(3 * sizeof(double)));
    }
    handle_DURVO_problem_stat_fails(call % 2, p);
    moved.push_back(held);
    ASSERT_EQ(p->n_stat_fails, call + 1);
    ASSERT_EQ(p->n_fails, call + 1);
    ASSERT_NE(model->stats, held);
    ASSERT_EQ(model->stats->n_extra, 0);
  }
  for (int i = 0; i < 1001; ++i) {
    ASSERT_EQ(p->stat_fails[i], moved[i]) << i;
    ASSERT_EQ(p->stat_fails[i]->flag, -i) << i;
  }

  DURVO_model_stats *kept = e.models[1]->stats;
  handle_DURVO_problem_stat_fails(1, p);
  EXPECT_EQ(p->n_fails, 1002);
  EXPECT_EQ(p->n_stat_fails, 1001);
  EXPECT_EQ(e.models[1]->stats, kept);
}

// A record the store cannot take (no memory for the model's new record, or
// for the larger store) stays with its model and the store stays as it was;
// the run is counted all the same.
TEST(FailedRunStore, ARecordThatCannotBeStoredStaysWithItsModel) {
  Experiments e;
  e.models.push_back(new_model(1, 1, 1, 0, 1, 0));
  e.make_problem();
  DURVO_problem *p = e.problem.get();
  DURVO_model *model = e.models[0];
  int calls = 0;
  // Request 1 is the model's new record, request 2 the store; the first
  // round meets an empty store, the second a store of one record.
  for (int stored = 0; stored < 2; ++stored) {
    DURVO_model_stats **store_before = p->stat_fails;
    for (int failing = 1; failing <= 2; ++failing) {
      SCOPED_TRACE(testing::Message() << stored << " stored, request " << failing << " fails");
      DURVO_model_stats *held = model->stats;
      HeapWatch failing_one(HeapWatch::Answer::fail_one, failing);
      handle_DURVO_problem_stat_fails(0, p);
      failing_one.stop();
      ++calls;
      EXPECT_EQ(failing_one.requests(), failing);
      EXPECT_EQ(failing_one.blocks_kept(), 0);
      failing_one.release_kept();
      EXPECT_EQ(model->stats, held);
      EXPECT_EQ(p->n_stat_fails, stored);
      EXPECT_EQ(p->stat_fails, store_before);
      EXPECT_EQ(p->n_fails, calls);
    }
    DURVO_model_stats *held = model->stats;
    handle_DURVO_problem_stat_fails(0, p);
    ++calls;
    ASSERT_EQ(p->n_stat_fails, stored + 1);
    EXPECT_EQ(p->stat_fails[stored], held);
    EXPECT_NE(model->stats, held);
  }
}

TEST(FailedRunStore, CountOfCallsStopsAtTheLargestInt) {
  Experiments e;
  e.models.push_back(new_model(1, 1, 1, 0, 1, 0));
  e.make_problem();
  e.problem->n_fails = INT_MAX - 1;
  for (int call = 0; call < 3; ++call) handle_DURVO_problem_stat_fails(0, e.problem.get());
  EXPECT_EQ(e.problem->n_fails, INT_MAX);
}

TEST(FailedRunStore, FirstCallCreatesOneSlot) {
  Experiments e;
  e.models.push_back(new_model(1, 1, 1, 0, 1, 0));
  e.make_problem();
  e.problem->max_stat_fails = 0;
  DURVO_model_stats *first = e.models[0]->stats;
  handle_DURVO_problem_stat_fails(0, e.problem.get());
  ASSERT_NE(e.problem->stat_fails, nullptr);
  EXPECT_EQ(e.problem->stat_fails[0], first);
  EXPECT_EQ(e.problem->n_stat_fails, 1);
  // With the limit 0, one record already exceeds it.
  handle_DURVO_problem_stat_fails(0, e.problem.get());
  EXPECT_EQ(e.problem->n_stat_fails, 1);
  EXPECT_EQ(e.problem->n_fails, 2);
}

}  // namespace
