// The R-layer benchmark's record-level half: builds the 64-experiment,
// 30-species case of the objectives' benchmark, times eval_DURVO_problem_LSQ
// on it directly, and writes the same case as R lists for bench_r_layer.R.
//
//   bench_r_inputs <inputs.R> [seconds per measurement]
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "durvo/logic.h"
#include "durvo/problem.h"
#include "random_logic_network.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kExperiments = 64;
constexpr int kSpecies = 30;
constexpr int kTimes = 20;
constexpr std::uint32_t kSeed = 20261221;

struct Case {
  std::vector<double> network;
  std::vector<durvo_bench::RandomExperiment> experiments;
};

Case make_case() {
  Case c;
  c.network = durvo_bench::random_logic_network(kSpecies, kSeed);
  for (int i = 0; i < kExperiments; ++i)
    c.experiments.push_back(durvo_bench::random_experiment(
        kSpecies, kTimes, kSeed + 1 + static_cast<std::uint32_t>(i)));
  return c;
}

struct ProblemFree {
  void operator()(DURVO_problem *problem) const { free_DURVO_problem(problem); }
};
using ProblemPtr = std::unique_ptr<DURVO_problem, ProblemFree>;

// The records exactly as sim_logic_ode builds them from the lists written
// below; models must outlive the problem, which keeps the caller's array.
ProblemPtr build_problem(const Case &c, std::vector<DURVO_model *> &models) {
  models.assign(kExperiments, nullptr);
  for (int i = 0; i < kExperiments; ++i) {
    const durvo_bench::RandomExperiment &e = c.experiments[i];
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

void write_vector(std::FILE *out, const std::vector<double> &values) {
  std::fputs("c(", out);
  for (std::size_t i = 0; i < values.size(); ++i)
    std::fprintf(out, "%s%.17g", i == 0 ? "" : ", ", values[i]);
  std::fputs(")", out);
}

bool write_inputs(const Case &c, const char *path) {
  std::FILE *out = std::fopen(path, "w");
  if (out == nullptr) return false;
  std::fprintf(out, "# written by bench_r_inputs: %d experiments, %d species, seed %" PRIu32 "\n",
               kExperiments, kSpecies, kSeed);
  std::fputs("bench_x <- ", out);
  write_vector(out, c.network);
  std::fputs("\nbench_experiments <- list(\n", out);
  for (int i = 0; i < kExperiments; ++i) {
    const durvo_bench::RandomExperiment &e = c.experiments[i];
    std::fprintf(out,
                 "  list(n_observables = %dL, index_observables = 1:%dL, t_0 = 0, t_f = %.17g,\n",
                 kSpecies, kSpecies, e.t_s.back());
    std::fputs("       t_s = ", out);
    write_vector(out, e.t_s);
    std::fputs(", t_con = ", out);
    write_vector(out, e.t_con);
    std::fputs(",\n       y0 = ", out);
    write_vector(out, e.y0);
    std::fputs(",\n       u = ", out);
    write_vector(out, e.u);
    std::fputs(",\n       exp_data = ", out);
    write_vector(out, e.exp_data);
    std::fprintf(out, ")%s\n", i + 1 < kExperiments ? "," : "");
  }
  std::fprintf(out, ")\nbench_n_states <- %dL\n", kSpecies);
  return std::fclose(out) == 0;
}

// Median of repeated timings of one evaluation, in seconds.
double seconds_per_evaluation(DURVO_problem *problem, double budget, double *value) {
  *value = eval_DURVO_problem_LSQ(problem);  // warm-up
  std::vector<double> times;
  const Clock::time_point start = Clock::now();
  do {
    const Clock::time_point t0 = Clock::now();
    *value = eval_DURVO_problem_LSQ(problem);
    times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  } while (std::chrono::duration<double>(Clock::now() - start).count() < budget ||
           times.size() < 5);
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_r_inputs <inputs.R> [seconds per measurement]\n");
    return 2;
  }
  const double budget = argc > 2 ? std::atof(argv[2]) : 3.0;
  const Case c = make_case();
  if (!write_inputs(c, argv[1])) {
    std::fprintf(stderr, "bench_r_inputs: cannot write %s\n", argv[1]);
    return 1;
  }
  std::vector<DURVO_model *> models;
  ProblemPtr problem = build_problem(c, models);
  for (const int nthreads : {1, 4, 8}) {
    problem->nthreads = nthreads;
    double value = 0.0;
    const double seconds = seconds_per_evaluation(problem.get(), budget, &value);
    // One line per team size, read by bench_r_layer.R.
    std::printf("direct nthreads=%d seconds=%.9f lsq=%.17g\n", nthreads, seconds, value);
  }
  return 0;
}
