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
#include "random_logic_network.hpp"

namespace {

using durvo_bench::RandomExperiment;

void write_vector(std::FILE *out, const std::vector<double> &values) {
  std::fputs("c(", out);
  for (std::size_t i = 0; i < values.size(); ++i)
    std::fprintf(out, "%s%.17g", i == 0 ? "" : ", ", values[i]);
  std::fputs(")", out);
}

void write_case(std::FILE *out, const char *name, int n_species, const std::vector<double> &network,
                const std::vector<RandomExperiment> &experiments, bool last) {
  std::fprintf(out, "  %s = list(n_states = %dL, x = ", name, n_species);
  write_vector(out, network);
  std::fputs(",\n    experiments = list(\n", out);
  for (std::size_t i = 0; i < experiments.size(); ++i) {
    const RandomExperiment &e = experiments[i];
    std::fprintf(out,
                 "      list(n_observables = %dL, index_observables = 1:%dL, t_0 = 0, "
                 "t_f = %.17g,\n        t_s = ",
                 n_species, n_species, e.t_s.back());
    write_vector(out, e.t_s);
    std::fputs(", t_con = ", out);
    write_vector(out, e.t_con);
    std::fputs(",\n        y0 = ", out);
    write_vector(out, e.y0);
    std::fputs(",\n        u = ", out);
    write_vector(out, e.u);
    std::fputs(",\n        exp_data = ", out);
    write_vector(out, e.exp_data);
    std::fprintf(out, ")%s\n", i + 1 < experiments.size() ? "," : "");
  }
  std::fprintf(out, "    ))%s\n", last ? "" : ",");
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
  const int counts[] = {32, 16, 8, 4};
  for (int k = 0; k < 4; ++k) {
    const int n = sizes[k];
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
  return std::fclose(out) == 0 ? 0 : 1;
}
