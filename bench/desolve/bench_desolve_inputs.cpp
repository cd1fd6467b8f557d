// The side-by-side benchmark's cases, written as R lists: the benchmark case
// (64 experiments of the random 30-species network, 20 output times) and one
// network each of 10, 30, 100 and 200 species for the cost per experiment.
//
//   bench_desolve_inputs <cases.R>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_case.hpp"
#include "r_lists.hpp"
#include "random_logic_network.hpp"

namespace {

using durvo_bench::RandomExperiment;

// Writes one named entry of the outer R list: the state count, the network vector x and the
// experiments. The last entry must omit its comma, because R's list() rejects an empty trailing
// argument.
void write_case(std::FILE *out, const char *name, int n_species, const std::vector<double> &network,
                const std::vector<RandomExperiment> &experiments, bool last) {
  std::fprintf(out, "  %s = list(n_states = %dL, x = ", name, n_species);
  durvo_bench::write_r_vector(out, network);
  std::fputs(",\n    experiments = ", out);
  durvo_bench::write_r_experiments(out, n_species, experiments, "    ");
  std::fprintf(out, ")%s\n", last ? "" : ",");
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <cases.R>\n", argv[0]);
    return 2;
  }
  std::FILE *out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fputs("# written by bench_desolve_inputs\ndesolve_cases <- list(\n", out);
  const durvo_bench::Case main_case = durvo_bench::make_case();
  write_case(out, "main", durvo_bench::kSpecies, main_case.network, main_case.experiments, false);
  const int sizes[] = {10, 30, 100, 200};
  // Paired with sizes by index, so 10 species get 32 experiments and 200 species get 4; the larger
  // the network, the fewer the runs.
  const int counts[] = {32, 16, 8, 4};
  for (int k = 0; k < 4; ++k) {
    const int n = sizes[k];
    // The network draws from seed and experiment i from seed + 1 + i. For n = 10 the offset is
    // 79190, far beyond the 64 experiment seeds of the main case, so no two streams share a seed.
    const auto seed = durvo_bench::kSeed + 7919u * static_cast<std::uint32_t>(n);
    std::vector<RandomExperiment> experiments;
    for (int i = 0; i < counts[k]; ++i)
      experiments.push_back(durvo_bench::random_experiment(
          n, durvo_bench::kTimes, seed + 1 + static_cast<std::uint32_t>(i)));
    const std::string name = "species" + std::to_string(n);
    write_case(out, name.c_str(), n, durvo_bench::random_logic_network(n, seed), experiments,
               k == 3);
  }
  std::fputs(")\n", out);
  // Buffered output may reach the disk only here, so a failed close must give a failing exit
  // status.
  return std::fclose(out) == 0 ? 0 : 1;
}
