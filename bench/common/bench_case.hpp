// The benchmark case shared by the objective and R-layer benchmarks: 64
// experiments of a generated 30-species logic network, 20 output times, and
// the problem over them, filled as sim_logic_ode fills its records.
#ifndef DURVO_BENCH_BENCH_CASE_HPP
#define DURVO_BENCH_BENCH_CASE_HPP

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "durvo/logic.h"
#include "durvo/problem.h"
#include "random_logic_network.hpp"

namespace durvo_bench {

constexpr int kExperiments = 64;
constexpr int kSpecies = 30;
constexpr int kTimes = 20;
constexpr std::uint32_t kSeed = 20261221;

struct Case {
  std::vector<double> network;
  std::vector<RandomExperiment> experiments;
};

inline Case make_case() {
  Case c;
  c.network = random_logic_network(kSpecies, kSeed);
  for (int i = 0; i < kExperiments; ++i)
    c.experiments.push_back(
        random_experiment(kSpecies, kTimes, kSeed + 1 + static_cast<std::uint32_t>(i)));
  return c;
}

struct ProblemFree {
  void operator()(DURVO_problem *problem) const { free_DURVO_problem(problem); }
};
using ProblemPtr = std::unique_ptr<DURVO_problem, ProblemFree>;

// The models array must outlive the problem, which keeps the caller's array.
inline ProblemPtr build_problem(const Case &c, std::vector<DURVO_model *> &models) {
  models.assign(kExperiments, nullptr);
  for (int i = 0; i < kExperiments; ++i) {
    const RandomExperiment &e = c.experiments[i];
    DURVO_model *model = allocate_DURVO_model(
        kSpecies, kSpecies, static_cast<int>(c.network.size()), 0, kTimes, 0, kSpecies, 2, i);
    std::copy(c.network.begin(), c.network.end(), model->pars);
    for (int s = 0; s < kSpecies; ++s) {
      model->y0[s] = e.y0[s];
      model->u[s][0] = e.u[s];
    }
    for (int t = 0; t < kTimes; ++t) model->t_s[t] = e.t_s[t];
    model->t_con[0] = e.t_con[0];
    model->t_con[1] = e.t_con[1];
    model->t_0 = 0.0;
    model->t_f = e.t_s.back();
    for (int o = 0; o < kSpecies; ++o)
      for (int t = 0; t < kTimes; ++t) model->exp_data[o][t] = e.exp_data[o * kTimes + t];
    model->rtol = 1e-8;
    model->atol = 1e-8;
    models[i] = model;
  }
  ProblemPtr problem(allocate_DURVO_problem(kExperiments, models.data()));
  set_DURVO_problem_rhs(problem.get(), durvoRHS, durvo_Y_at_tcon);
  set_DURVO_problem_obs_function(problem.get(), durvoRHS_get_OBS, durvoRHS_get_sens_OBS);
  return problem;
}

}  // namespace durvo_bench

#endif
