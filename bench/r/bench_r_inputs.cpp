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

#include "bench_case.hpp"
#include "durvo/logic.h"
#include "durvo/problem.h"
#include "r_lists.hpp"

namespace {

using Clock = std::chrono::steady_clock;

using durvo_bench::build_problem;
using durvo_bench::Case;
using durvo_bench::kExperiments;
using durvo_bench::kSeed;
using durvo_bench::kSpecies;
using durvo_bench::kTimes;
using durvo_bench::make_case;
using durvo_bench::ProblemPtr;

bool write_inputs(const Case &c, const char *path) {
  std::FILE *out = std::fopen(path, "w");
  if (out == nullptr) return false;
  std::fprintf(out, "# written by bench_r_inputs: %d experiments, %d species, seed %" PRIu32 "\n",
               kExperiments, kSpecies, kSeed);
  std::fputs("bench_x <- ", out);
  durvo_bench::write_r_vector(out, c.network);
  std::fputs("\nbench_experiments <- ", out);
  durvo_bench::write_r_experiments(out, kSpecies, c.experiments, "");
  std::fprintf(out, "\nbench_n_states <- %dL\n", kSpecies);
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
