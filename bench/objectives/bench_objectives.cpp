// Throughput of eval_DURVO_problem_LSQ over 64 experiments of a random
// 30-species logic network, for several team sizes, and the share of each
// run spent outside the integrator's CVode calls (solver set-up and release,
// output copies, observables).
//
// On Linux the link wraps CVode and simulate_durvo_model (--wrap), so the
// time inside each is measured exactly, per call, without a profiler.
#include <algorithm>
#include <atomic>
#include <cfloat>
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

namespace {

using Clock = std::chrono::steady_clock;

long long nanoseconds_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

std::atomic<long long> cvode_nanoseconds{0};
std::atomic<long long> driver_nanoseconds{0};
std::atomic<long long> cvode_calls{0};
// Latest driver time of each experiment, by exp_num; each slot is written by
// the one thread that runs that experiment.
long long experiment_nanoseconds[64];

}  // namespace

#if defined(DURVO_BENCH_WRAP_CVODE)
extern "C" {
int __real_CVode(void *cvode_mem, realtype tout, N_Vector yout, realtype *tret, int itask);
int __real_simulate_durvo_model(DURVO_model *model);

int __wrap_CVode(void *cvode_mem, realtype tout, N_Vector yout, realtype *tret, int itask) {
  const Clock::time_point start = Clock::now();
  const int flag = __real_CVode(cvode_mem, tout, yout, tret, itask);
  cvode_nanoseconds += nanoseconds_since(start);
  cvode_calls += 1;
  return flag;
}

int __wrap_simulate_durvo_model(DURVO_model *model) {
  const Clock::time_point start = Clock::now();
  const int result = __real_simulate_durvo_model(model);
  const long long elapsed = nanoseconds_since(start);
  driver_nanoseconds += elapsed;
  if (model->exp_num >= 0 && model->exp_num < 64) experiment_nanoseconds[model->exp_num] = elapsed;
  return result;
}
}
#endif

namespace {

using durvo_bench::kExperiments;
using durvo_bench::kSeed;
using durvo_bench::kSpecies;
using durvo_bench::kTimes;
using durvo_bench::ProblemPtr;

struct Throughput {
  double experiments_per_second;
  double value;
  long long wall_nanoseconds;
  long long experiments;
  long long driver_nanoseconds;  // summed over the team's threads
};

Throughput measure(DURVO_problem *problem, int nthreads, double seconds) {
  problem->nthreads = nthreads;
  double value = eval_DURVO_problem_LSQ(problem);  // warm-up
  driver_nanoseconds = 0;
  int evaluations = 0;
  const Clock::time_point start = Clock::now();
  long long elapsed = 0;
  do {
    value = eval_DURVO_problem_LSQ(problem);
    ++evaluations;
    elapsed = nanoseconds_since(start);
  } while (elapsed < static_cast<long long>(seconds * 1e9) || evaluations < 3);
  return {static_cast<double>(evaluations) * kExperiments / (elapsed * 1e-9), value, elapsed,
          static_cast<long long>(evaluations) * kExperiments, driver_nanoseconds.load()};
}

}  // namespace

int main(int argc, char **argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  std::vector<DURVO_model *> models;
  ProblemPtr problem = durvo_bench::build_problem(durvo_bench::make_case(), models);

  std::printf(
      "eval_DURVO_problem_LSQ: %d experiments, %d species (1-3 inputs), %d output times, "
      "seed %" PRIu32 "\n",
      kExperiments, kSpecies, kTimes, kSeed);
  // Further arguments replace the team sizes (for example to profile one).
  std::vector<int> team_sizes = {1, 2, 4, 8};
  if (argc > 2) team_sizes.clear();
  for (int a = 2; a < argc; ++a) team_sizes.push_back(std::atoi(argv[a]));
  double single = 0.0;
  double first_value = 0.0;
  bool identical = true;
  for (const int nthreads : team_sizes) {
    const Throughput t = measure(problem.get(), nthreads, seconds);
    if (single == 0.0) {
      single = t.experiments_per_second;
      first_value = t.value;
    }
    identical = identical && std::memcmp(&t.value, &first_value, sizeof(double)) == 0;
    std::printf("  nthreads %d: %9.1f experiments/s  speed-up %5.2f", nthreads,
                t.experiments_per_second, t.experiments_per_second / single);
#if defined(DURVO_BENCH_WRAP_CVODE)
    // Where a speed-up is lost: an experiment that takes longer on a team
    // points to contended cores (other load, frequency), a low busy share to
    // idle threads (imbalance, serial parts).
    std::printf("  (%.0f us per experiment in the driver, team busy %.1f%%)",
                t.driver_nanoseconds * 1e-3 / static_cast<double>(t.experiments),
                100.0 * static_cast<double>(t.driver_nanoseconds) /
                    (static_cast<double>(nthreads) * static_cast<double>(t.wall_nanoseconds)));
#endif
    std::printf("\n");
  }
  std::printf("  LSQ value %.17g, %s for every team size\n", first_value,
              identical ? "bitwise identical" : "NOT identical");

  long long steps = 0;
  long long rhs_evals = 0;
  for (const DURVO_model *model : models) {
    steps += model->stats->num_steps;
    rhs_evals += model->stats->num_rhs_evals;
  }
  std::printf("  per experiment: %.1f steps, %.1f right-hand-side evaluations\n",
              static_cast<double>(steps) / kExperiments,
              static_cast<double>(rhs_evals) / kExperiments);

#if defined(DURVO_BENCH_WRAP_CVODE)
  // Time split on one thread, so the clocks measure one core's work.
  problem->nthreads = 1;
  cvode_nanoseconds = 0;
  driver_nanoseconds = 0;
  cvode_calls = 0;
  int evaluations = 0;
  const Clock::time_point start = Clock::now();
  long long total = 0;
  do {
    eval_DURVO_problem_LSQ(problem.get());
    ++evaluations;
    total = nanoseconds_since(start);
  } while (total < static_cast<long long>(seconds * 1e9) || evaluations < 3);
  const double in_cvode = static_cast<double>(cvode_nanoseconds.load());
  const double in_driver = static_cast<double>(driver_nanoseconds.load());
  std::printf("  one thread, %d evaluations: %.1f us per experiment, %.1f CVode calls each\n",
              evaluations, total * 1e-3 / (evaluations * kExperiments),
              static_cast<double>(cvode_calls.load()) / (evaluations * kExperiments));
  std::printf(
      "  outside CVode: %.2f%% of the driver's time (set-up and release), "
      "%.2f%% of the whole evaluation\n",
      100.0 * (in_driver - in_cvode) / in_driver,
      100.0 * (static_cast<double>(total) - in_cvode) / static_cast<double>(total));

  // The dynamic schedule hands out indices in order, one at a time; replaying
  // it with the measured one-thread durations gives the busy share that the
  // spread of the experiments alone allows on a team of each size.
  long long shortest = experiment_nanoseconds[0];
  long long longest = experiment_nanoseconds[0];
  long long sum = 0;
  for (int i = 0; i < kExperiments; ++i) {
    shortest = std::min(shortest, experiment_nanoseconds[i]);
    longest = std::max(longest, experiment_nanoseconds[i]);
    sum += experiment_nanoseconds[i];
  }
  std::printf("  experiment durations: shortest %.0f us, mean %.0f us, longest %.0f us\n",
              shortest * 1e-3, sum * 1e-3 / kExperiments, longest * 1e-3);
  for (const int nthreads : team_sizes) {
    std::vector<long long> free_at(static_cast<std::size_t>(nthreads), 0);
    for (int i = 0; i < kExperiments; ++i) {
      auto next = std::min_element(free_at.begin(), free_at.end());
      *next += experiment_nanoseconds[i];
    }
    const long long makespan = *std::max_element(free_at.begin(), free_at.end());
    std::printf("  schedule replay, nthreads %d: busy %.1f%%, speed-up bound %.2f\n", nthreads,
                100.0 * static_cast<double>(sum) / (static_cast<double>(nthreads) * makespan),
                static_cast<double>(sum) / static_cast<double>(makespan));
  }
#endif
  return first_value < DBL_MAX ? 0 : 1;
}
