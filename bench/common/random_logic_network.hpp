// A reproducible random logic network and experiments over it, for the
// benchmarks, from the draws the tests use (tests/support/random_draw.hpp).
// Plain standard C++ with no library types, so that both the record-level
// and the R-level benchmarks can build their inputs from it.
#ifndef DURVO_BENCH_COMMON_RANDOM_LOGIC_NETWORK_HPP
#define DURVO_BENCH_COMMON_RANDOM_LOGIC_NETWORK_HPP

#include <cstdint>
#include <vector>

#include "random_draw.hpp"

namespace durvo_bench {

using durvo_test::Draw;

// The logic parameter vector of a network in which every species has 1 to 3
// inputs drawn from the other species (input codes are 0-based state
// indices), each with a threshold in [0.2, 0.8) and an exponent in [1, 4),
// a truth table of values in [0, 1) and a rate in [0.5, 5).
inline std::vector<double> random_logic_network(int n_species, std::uint32_t seed) {
  Draw draw(seed);
  std::vector<double> pars;
  for (int s = 0; s < n_species; ++s) {
    const int n_inputs = draw.integer(1, 3);
    pars.push_back(n_inputs);
    for (int j = 0; j < n_inputs; ++j) {
      int source = draw.integer(0, n_species - 2);
      if (source >= s) ++source;  // no self-loops
      pars.push_back(source);
      pars.push_back(draw.real(0.2, 0.8));
      pars.push_back(draw.real(1.0, 4.0));
    }
    for (int row = 0; row < (1 << n_inputs); ++row) pars.push_back(draw.real(0.0, 1.0));
    pars.push_back(draw.real(0.5, 5.0));
  }
  return pars;
}

// One experiment over n_species species observed at n_times output times
// 0, 1, ..., n_times - 1, with a single control interval [0, n_times - 1].
// Controls act as inhibitors: each species is inhibited with probability
// 0.1, at a level in [0.5, 1). Every species is observed; the data are
// uniform in [0, 1).
struct RandomExperiment {
  std::vector<double> y0;        // n_species
  std::vector<double> t_s;       // n_times
  std::vector<double> t_con;     // 2 switching times
  std::vector<double> u;         // n_species, the single interval's values
  std::vector<double> exp_data;  // observable-major: [o * n_times + t]
};

inline RandomExperiment random_experiment(int n_species, int n_times, std::uint32_t seed) {
  Draw draw(seed);
  RandomExperiment e;
  for (int s = 0; s < n_species; ++s) e.y0.push_back(draw.real(0.0, 1.0));
  for (int t = 0; t < n_times; ++t) e.t_s.push_back(t);
  e.t_con = {0.0, static_cast<double>(n_times - 1)};
  for (int s = 0; s < n_species; ++s) {
    e.u.push_back(draw.real(0.0, 1.0) < 0.1 ? draw.real(0.5, 1.0) : 0.0);
  }
  for (int i = 0; i < n_species * n_times; ++i) e.exp_data.push_back(draw.real(0.0, 1.0));
  return e;
}

}  // namespace durvo_bench

#endif
