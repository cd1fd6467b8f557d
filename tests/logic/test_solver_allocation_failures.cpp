// A full heap during a run: every allocation a run makes (the driver's, the
// solver's, the objective's and the exact Jacobian's work area) is refused in
// turn. Each refusal must fail the run cleanly, with the failure value and
// CVODES's flag, and the next run must give the same bits as before. The link
// wraps malloc, calloc, realloc and the global operator new (a GNU-linker
// feature, so the test is built on Linux only); the records are built before
// the countdown is armed.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "durvo/logic.h"
#include "durvo/problem.h"
#include "logic_rhs_fixture.hpp"

namespace {

// The allocation that finds the countdown at 1 is refused; 0 is disarmed.
int countdown = 0;

bool refuse() { return countdown != 0 && --countdown == 0; }

}  // namespace

extern "C" {
void *__real_malloc(std::size_t size);
void *__real_calloc(std::size_t count, std::size_t size);
void *__real_realloc(void *block, std::size_t size);
void *__real__Znwm(std::size_t size);
void *__wrap_malloc(std::size_t size) { return refuse() ? nullptr : __real_malloc(size); }
void *__wrap_calloc(std::size_t count, std::size_t size) {
  return refuse() ? nullptr : __real_calloc(count, size);
}
void *__wrap_realloc(void *block, std::size_t size) {
  return refuse() ? nullptr : __real_realloc(block, size);
}
// operator new(std::size_t)
void *__wrap__Znwm(std::size_t size) {
  if (refuse()) throw std::bad_alloc();
  return __real__Znwm(size);
}
}

namespace {

using durvo_test::append_block;

// Not registered: the driver leaves CVODES its own difference quotient.
int plain_rhs(realtype t, N_Vector y, N_Vector ydot, void *user_data) {
  return durvoRHS(t, y, ydot, user_data);
}

struct ProblemFree {
  void operator()(DURVO_problem *problem) const { free_DURVO_problem(problem); }
};

struct RunCase {
  const char *name;
  CVRhsFn rhs;
  bool sensitivities;  // record-level sensitivities, else the least-squares objective
};

void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

// Three species (a constant source, a species reading it, a decay), restarted
// at two switching times; with sensitivities to a threshold and to the third
// species' initial value.
DURVO_model *make_experiment(const RunCase &c) {
  std::vector<double> pars;
  append_block(pars, 1, {{INPUT_ON, 0.5, 2.0}}, {0.0, 1.0}, 1.0);
  append_block(pars, 1, {{0, 0.5, 2.0}}, {0.0, 1.0}, 2.0);
  append_block(pars, 0, {}, {}, 0.5);
  const int n_sens_pars = c.sensitivities ? 1 : 0;
  const int n_sens_ics = c.sensitivities ? 1 : 0;
  DURVO_model *model = allocate_DURVO_model(3, 3, static_cast<int>(pars.size()), n_sens_pars, 5,
                                            n_sens_ics, 3, 3, 0);
  for (std::size_t p = 0; p < pars.size(); ++p) model->pars[p] = pars[p];
  const double y0[] = {1.0, 0.0, 0.8};
  const double t_s[] = {0.0, 0.5, 1.0, 2.0, 4.0};
  const double t_con[] = {0.0, 1.5, 10.0};
  for (int s = 0; s < 3; ++s) {
    model->y0[s] = y0[s];
    model->u[s][0] = 0.2;
    model->u[s][1] = 0.4;
  }
  for (int i = 0; i < 5; ++i) {
    model->t_s[i] = t_s[i];
    for (int o = 0; o < 3; ++o) model->exp_data[o][i] = 0.5;
  }
  for (int i = 0; i < 3; ++i) model->t_con[i] = t_con[i];
  if (c.sensitivities) {
    model->index_opt_pars[0] = 9;  // the threshold species 1 reads species 0 with
    model->index_opt_ics[0] = 2;
  }
  model->rtol = 1e-8;
  model->atol = 1e-10;
  model->rhs = c.rhs;
  model->y_at_tcon = durvo_Y_at_tcon;
  return model;
}

struct Outcome {
  bool refused = false;  // the armed allocation came during the run
  bool failed = false;   // the run reported its failure
  int flag = 0;
  std::vector<double> values;
};

// One run with the k-th allocation refused (k = 0: none).
Outcome run_once(const RunCase &c, int k) {
  Outcome outcome;
  DURVO_model *model = make_experiment(c);
  std::unique_ptr<DURVO_problem, ProblemFree> problem(allocate_DURVO_problem(1, &model));
  problem->nthreads = 1;
  double value = 0.0;
  countdown = k;
  if (c.sensitivities) {
    outcome.failed = get_DURVO_model_sens(model, 1) == 0;
  } else {
    value = eval_DURVO_problem_LSQ(problem.get());
    outcome.failed = !(value < DBL_MAX);  // DBL_MAX, or the squares after it: +inf or NaN
  }
  outcome.refused = k > 0 && countdown == 0;
  countdown = 0;
  outcome.flag = model->stats->flag;
  outcome.values.push_back(value);
  for (int s = 0; s < model->n_states; ++s)
    for (int i = 0; i < model->n_times; ++i) {
      outcome.values.push_back(model->sim_states[s][i]);
      for (int p = 0; p < model->n_sens; ++p) outcome.values.push_back(model->sens_states[s][p][i]);
    }
  return outcome;
}

bool same_values(const std::vector<double> &a, const std::vector<double> &b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!durvo_test::same_bits(a[i], b[i])) return false;
  return true;
}

class SolverAllocationFailures : public ::testing::TestWithParam<RunCase> {};

TEST_P(SolverAllocationFailures, EachRefusalFailsTheRunAndTheNextRunIsUnchanged) {
  const RunCase &c = GetParam();
  const Outcome reference = run_once(c, 0);
  ASSERT_FALSE(reference.failed);
  int k = 1;
  for (;; ++k) {
    const Outcome refused = run_once(c, k);
    if (!refused.refused) break;  // the run makes fewer allocations
    EXPECT_TRUE(refused.failed) << "allocation " << k;
    // 0 for a solver object the driver could not have, else CVODES's code;
    // the objective's first allocation, its slots, comes before the run.
    if (c.sensitivities || k > 1) {
      EXPECT_LE(refused.flag, 0) << "allocation " << k;
    }
    EXPECT_TRUE(same_values(run_once(c, 0).values, reference.values)) << "after allocation " << k;
  }
  // The context, vectors, matrices, solvers and the integrator memory at least.
  EXPECT_GT(k, 40);
}

INSTANTIATE_TEST_SUITE_P(Runs, SolverAllocationFailures,
                         ::testing::Values(RunCase{"exact_jacobian", durvoRHS, false},
                                           RunCase{"difference_quotient", plain_rhs, false},
                                           RunCase{"sensitivities", durvoRHS, true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
