// Writes generated benchmark cases as R source, for the benchmarks that call
// sim_logic_ode from R on the same inputs as the record-level ones. Numbers
// are written with 17 significant digits, so R reads back the same doubles.
#ifndef DURVO_BENCH_COMMON_R_LISTS_HPP
#define DURVO_BENCH_COMMON_R_LISTS_HPP

#include <cstddef>
#include <cstdio>
#include <vector>

#include "random_logic_network.hpp"

namespace durvo_bench {

inline void write_r_vector(std::FILE *out, const std::vector<double> &values) {
  std::fputs("c(", out);
  for (std::size_t i = 0; i < values.size(); ++i)
    std::fprintf(out, "%s%.17g", i == 0 ? "" : ", ", values[i]);
  std::fputs(")", out);
}

// An R list of sim_logic_ode's experiment lists, every species observed;
// each line starts with indent.
inline void write_r_experiments(std::FILE *out, int n_species,
                                const std::vector<RandomExperiment> &experiments,
                                const char *indent) {
  std::fputs("list(\n", out);
  for (std::size_t i = 0; i < experiments.size(); ++i) {
    const RandomExperiment &e = experiments[i];
    std::fprintf(out,
                 "%s  list(n_observables = %dL, index_observables = 1:%dL, t_0 = 0, t_f = %.17g,\n"
                 "%s    t_s = ",
                 indent, n_species, n_species, e.t_s.back(), indent);
    write_r_vector(out, e.t_s);
    std::fputs(", t_con = ", out);
    write_r_vector(out, e.t_con);
    std::fprintf(out, ",\n%s    y0 = ", indent);
    write_r_vector(out, e.y0);
    std::fprintf(out, ",\n%s    u = ", indent);
    write_r_vector(out, e.u);
    std::fprintf(out, ",\n%s    exp_data = ", indent);
    write_r_vector(out, e.exp_data);
    std::fprintf(out, ")%s\n", i + 1 < experiments.size() ? "," : "");
  }
  std::fprintf(out, "%s)", indent);
}

}  // namespace durvo_bench

#endif
