// The parallel objectives: the value is independent of the team size, the
// skip rules, and what a failed experiment does to the least-squares sum.
#include <gtest/gtest.h>
#include <omp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "core_models.hpp"
#include "durvo/problem.h"
#include "experiment_team.hpp"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct ProblemFree {
  void operator()(DURVO_problem *problem) const { free_DURVO_problem(problem); }
};

std::uint64_t bits_of(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof value);
  return bits;
}

// Keeps the states where they start, so the observables are exactly y0.
int constant_rhs(double, N_Vector, N_Vector ydot, void *) {
  N_VConst(0.0, ydot);
  return 0;
}

// Fails at the integrator's first evaluation.
int failing_rhs(double, N_Vector, N_Vector, void *) { return -1; }

// Records the team size it ran in; the objectives leave aux_real unread.
int team_size_rhs(double t, N_Vector y, N_Vector ydot, void *user_data) {
  static_cast<DURVO_model *>(user_data)->aux_real = omp_get_num_threads();
  return core_test::decay_rhs(t, y, ydot, user_data);
}

void no_obs(DURVO_model *) {}

// A problem over experiments of n_states states, each state observed, with
// output times 0, 1, ..., n_times - 1 from t_0 = 0.
class Problem {
 public:
  Problem(int n_experiments, int n_states, int n_times) : models_(n_experiments) {
    for (int i = 0; i < n_experiments; ++i) {
      models_[i] = allocate_DURVO_model(n_states, n_states, n_states, 0, n_times, 0, 0, 0, i);
      for (int s = 0; s < n_states; ++s) models_[i]->y0[s] = 1.0;
    }
    problem_.reset(allocate_DURVO_problem(n_experiments, models_.data()));
    set_DURVO_problem_rhs(problem_.get(), constant_rhs, core_test::no_switch);
    set_DURVO_problem_obs_function(problem_.get(), no_obs, no_obs);
  }

  DURVO_model *model(int i) { return models_[i]; }
  DURVO_problem *get() { return problem_.get(); }

  // A failed run reaches no output time (t_0 before the first), so the
  // observables are formed from the state table as preset here.
  void make_fail(int i, double preset_state) {
    DURVO_model *m = models_[i];
    m->rhs = failing_rhs;
    m->t_0 = -1.0;
    for (int s = 0; s < m->n_states; ++s)
      for (int t = 0; t < m->n_times; ++t) m->sim_states[s][t] = preset_state;
  }

  void set_data(double value) {
    for (DURVO_model *m : models_)
      for (int o = 0; o < m->n_observables; ++o)
        for (int t = 0; t < m->n_times; ++t) m->exp_data[o][t] = value;
  }

 private:
  std::vector<DURVO_model *> models_;
  std::unique_ptr<DURVO_problem, ProblemFree> problem_;
};

// 20 decaying experiments with distinct rates and uneven data: the value
// must not depend on the team size, and must be the serial sum in the order
// experiment, observable, output time.
TEST(Objectives, ValueIndependentOfTeamSize) {
  Problem problem(20, 3, 8);
  set_DURVO_problem_rhs(problem.get(), core_test::decay_rhs, core_test::no_switch);
  for (int i = 0; i < 20; ++i) {
    DURVO_model *m = problem.model(i);
    m->rtol = 1e-10;
    m->atol = 1e-10;
    for (int s = 0; s < 3; ++s) {
      m->pars[s] = 0.05 + 0.37 * i + 0.11 * s;
      m->y0[s] = 1.0 + 0.1 * s;
    }
    for (int o = 0; o < 3; ++o)
      for (int t = 0; t < 8; ++t) {
        m->exp_data[o][t] = std::sin(1.0 + i + 3.1 * o + 0.7 * t);
        m->data_weight[o][t] = 1.0 + 0.25 * ((i + o + t) % 3);
      }
  }

  std::vector<std::uint64_t> lsq_bits;
  std::vector<std::uint64_t> llk_bits;
  for (const int nthreads : {1, 2, 8, 0}) {
    problem.get()->nthreads = nthreads;
    lsq_bits.push_back(bits_of(eval_DURVO_problem_LSQ(problem.get())));
    llk_bits.push_back(bits_of(eval_DURVO_problem_LLK(problem.get())));
  }
  for (std::size_t k = 1; k < lsq_bits.size(); ++k) {
    EXPECT_EQ(lsq_bits[k], lsq_bits[0]) << k;
    EXPECT_EQ(llk_bits[k], llk_bits[0]) << k;
  }

  double lsq = 0.0;
  double llk = 0.0;
  for (int i = 0; i < 20; ++i) {
    const DURVO_model *m = problem.model(i);
    for (int o = 0; o < 3; ++o)
      for (int t = 0; t < 8; ++t) {
        const double w = m->data_weight[o][t];
        const double d = m->exp_data[o][t];
        const double r = w * (m->sim_observables[o][t] - d);
        const double q = (m->sim_observables[o][t] - d) / w;
        lsq += r * r;
        llk += q * q;
        // The observables are the decay solution, to the solver's accuracy.
        EXPECT_NEAR(m->sim_observables[o][t], m->y0[o] * std::exp(-m->pars[o] * t), 1e-6);
      }
  }
  EXPECT_EQ(lsq_bits[0], bits_of(lsq));
  EXPECT_EQ(llk_bits[0], bits_of(llk));
}

// The loop runs on a team of nthreads threads (0: as many as the runtime
// would start), never more than there are experiments, processors the
// process may run on, or threads the runtime allows.
// libomp reads a malformed OMP_NUM_THREADS as an arbitrary number, negative
// ones included (-1911967640 for "abc" once), which as a team size makes it
// fail an assertion and abort.
TEST(Objectives, RuntimeDefaultThatIsNoTeamGivesOneThreadPerProcessor) {
  const struct {
    int runtime_default;
    int team;
  } cases[] = {{6, 6}, {1, 1}, {0, 12}, {-3, 12}, {-1911967640, 12}};
  for (const auto &c : cases)
    EXPECT_EQ(durvo::default_team(c.runtime_default, 12), c.team) << c.runtime_default;
}

TEST(Objectives, TeamSizeFollowsNthreads) {
  struct Case {
    int experiments;
    int nthreads;
  };
  const Case cases[] = {{16, 1}, {16, 3}, {16, 0}, {2, 8}, {1, 0}, {64, 1024}};
  const int cap = std::min(omp_get_num_procs(), omp_get_thread_limit());
  for (const Case &c : cases) {
    Problem problem(c.experiments, 1, 3);
    set_DURVO_problem_rhs(problem.get(), team_size_rhs, core_test::no_switch);
    problem.get()->nthreads = c.nthreads;
    eval_DURVO_problem_LSQ(problem.get());
    const int asked = c.nthreads > 0 ? c.nthreads : omp_get_max_threads();
    const int expected = std::min({asked, c.experiments, cap});
    for (int i = 0; i < c.experiments; ++i)
      EXPECT_EQ(problem.model(i)->aux_real, expected)
          << c.experiments << " experiments, nthreads " << c.nthreads;
  }
}

// Under an address-space limit that leaves room for a few more threads, the
// first loop starts no more than fit, and later loops keep at least that
// team: its workers wait in the runtime and need no new room. The loops run
// on a thread of their own, whose team nothing before has started.
TEST(Objectives, TeamUnderAnAddressSpaceLimitStaysForLaterLoops) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any such limit";
#endif
  const int full = std::min({16, omp_get_num_procs(), omp_get_thread_limit()});
  if (full < 8) GTEST_SKIP() << "too few processors to tell a cut team from a full one";
  Problem problem(16, 1, 3);
  set_DURVO_problem_rhs(problem.get(), team_size_rhs, core_test::no_switch);
  problem.get()->nthreads = 16;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  std::vector<int> teams;
  teams.reserve(3);
  std::thread caller([&] {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t{300} << 20);
    if (setrlimit(RLIMIT_AS, &tight) != 0) return;
    for (int call = 0; call < 3; ++call) {
      eval_DURVO_problem_LSQ(problem.get());
      teams.push_back(static_cast<int>(problem.model(0)->aux_real));
    }
    setrlimit(RLIMIT_AS, &saved);
  });
  caller.join();
  ASSERT_EQ(teams.size(), 3u);
  EXPECT_GT(teams[0], 1);
  EXPECT_LT(teams[0], full);
  EXPECT_GE(teams[1], teams[0]);
  EXPECT_GE(teams[2], teams[1]);
}

// Each skip rule on its own point; with w = 2 and observable - data = 3 the
// least-squares objective adds 36 and the likelihood objective 2.25.
TEST(Objectives, SkipRulesAndOnePointValues) {
  struct Case {
    const char *what;
    double data;
    double weight;
    double obs_scale;
    double lsq;
    double llk;
  };
  const Case cases[] = {
      {"plain point", -2.0, 2.0, 1.0, 36.0, 2.25},
      {"NaN data", kNaN, 2.0, 1.0, 0.0, 0.0},
      {"NaN weight", -2.0, kNaN, 1.0, 0.0, 0.0},
      {"weight 0", -2.0, 0.0, 1.0, 0.0, 0.0},
      {"weight -0", -2.0, -0.0, 1.0, 0.0, 0.0},
      {"infinite data", kInf, 2.0, 1.0, kInf, kInf},
      {"infinite data and observable", kInf, 2.0, kInf, kNaN, kNaN},
  };
  for (const Case &c : cases) {
    Problem problem(1, 1, 2);
    DURVO_model *m = problem.model(0);
    m->exp_data[0][0] = kNaN;  // only the second point is under test
    m->exp_data[0][1] = c.data;
    m->data_weight[0][1] = c.weight;
    m->obs_scale[0] = c.obs_scale;
    const double lsq = eval_DURVO_problem_LSQ(problem.get());
    const double llk = eval_DURVO_problem_LLK(problem.get());
    if (std::isnan(c.lsq)) {
      EXPECT_TRUE(std::isnan(lsq)) << c.what;
      EXPECT_TRUE(std::isnan(llk)) << c.what;
    } else {
      EXPECT_EQ(lsq, c.lsq) << c.what;
      EXPECT_EQ(llk, c.llk) << c.what;
    }
  }
}

// Of three experiments the middle one fails: what experiment 0 added is
// discarded and the later squares leave DBL_MAX in place, unless one of them
// reaches 2^970 (1e292 here), which gives +infinity. A later failure resets
// an infinity or NaN reached before it.
TEST(Objectives, FailedExperimentGivesTheFailureValue) {
  struct Case {
    const char *what;
    std::vector<int> failing;
    int nan_experiment;  // observable NaN at a point with data; -1: none
    double big_data;     // data of experiment 2's last point (observable 0)
    double expected;
  };
  const Case cases[] = {
      {"middle fails", {1}, -1, 3.0, DBL_MAX},
      {"middle fails, then a square of 1e292", {1}, -1, 1e146, kInf},
      {"first and last fail around a NaN", {0, 2}, 1, 3.0, DBL_MAX},
      {"last fails after a NaN", {2}, 1, 3.0, DBL_MAX},
  };
  for (const Case &c : cases) {
    for (const int nthreads : {1, 8}) {
      Problem problem(3, 2, 3);
      problem.set_data(1.5);
      problem.get()->nthreads = nthreads;
      problem.model(0)->exp_data[1][2] = 1e146;  // a square of 1e292 before any failure
      for (const int i : c.failing) problem.make_fail(i, 1.0);
      if (c.nan_experiment >= 0) problem.model(c.nan_experiment)->obs_scale[0] = kNaN;
      problem.model(2)->exp_data[0][2] = c.big_data;
      const double value = eval_DURVO_problem_LSQ(problem.get());
      EXPECT_EQ(value, c.expected) << c.what << ", nthreads " << nthreads;
    }
  }
}

// A run that CVODES itself gives up on (one step allowed) fails the same way.
TEST(Objectives, SolverLimitFailureGivesTheFailureValue) {
  Problem problem(2, 1, 2);
  set_DURVO_problem_rhs(problem.get(), core_test::decay_rhs, core_test::no_switch);
  problem.model(1)->pars[0] = 3.0;
  problem.model(1)->t_s[1] = 1000.0;
  problem.model(1)->max_num_steps = 1;
  // The output time the run never reaches holds no defined value: skip it.
  problem.model(1)->exp_data[0][1] = kNaN;
  EXPECT_EQ(eval_DURVO_problem_LSQ(problem.get()), DBL_MAX);
  EXPECT_LT(problem.model(1)->stats->flag, 0);
}

// The likelihood objective has no failure value: a failed experiment's
// points count like any other.
TEST(Objectives, LikelihoodCountsFailedExperiments) {
  Problem problem(2, 1, 2);
  problem.set_data(0.0);
  problem.make_fail(1, 3.0);
  problem.model(1)->data_weight[0][0] = 2.0;
  // Experiment 0: 1^2 + 1^2; experiment 1: (3/2)^2 + 3^2.
  EXPECT_EQ(eval_DURVO_problem_LLK(problem.get()), 2.0 + 2.25 + 9.0);
  EXPECT_EQ(eval_DURVO_problem_LSQ(problem.get()), DBL_MAX);
}

}  // namespace
