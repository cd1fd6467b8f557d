// Reproducible random logic networks and experiments for the tests that pin
// simulation results, from the draws of random_draw.hpp.
#ifndef DURVO_TESTS_SUPPORT_RANDOM_LOGIC_MODELS_HPP
#define DURVO_TESTS_SUPPORT_RANDOM_LOGIC_MODELS_HPP

#include <cstdint>
#include <vector>

#include "durvo/logic.h"
#include "random_draw.hpp"

namespace durvo_test {

struct NetworkShape {
  int n_species = 10;
  int max_inputs = 3;
  double no_input_share = 0.0;  // species without inputs
  double constant_share = 0.0;  // input entries coded INPUT_ON or INPUT_OFF
  bool self_loops = false;
};

// Species with 1 to max_inputs inputs, thresholds in [0.2, 0.8), exponents
// in [1, 4) (every fifth a whole number), table values in [0, 1), rates in
// [0.5, 5).
inline std::vector<double> random_network(const NetworkShape &shape, std::uint32_t seed) {
  Draw draw(seed);
  std::vector<double> pars;
  for (int s = 0; s < shape.n_species; ++s) {
    if (draw.chance(shape.no_input_share)) {
      pars.push_back(0.0);
      pars.push_back(draw.real(0.5, 5.0));
      continue;
    }
    const int n_inputs = draw.integer(1, shape.max_inputs);
    pars.push_back(n_inputs);
    for (int j = 0; j < n_inputs; ++j) {
      double code;
      if (draw.chance(shape.constant_share)) {
        code = draw.chance(0.5) ? INPUT_ON : INPUT_OFF;
      } else if (shape.self_loops) {
        code = draw.integer(0, shape.n_species - 1);
      } else {
        int source = draw.integer(0, shape.n_species - 2);
        if (source >= s) ++source;
        code = source;
      }
      pars.push_back(code);
      pars.push_back(draw.real(0.2, 0.8));
      pars.push_back(draw.chance(0.2) ? draw.integer(1, 3) : draw.real(1.0, 4.0));
    }
    for (int row = 0; row < (1 << n_inputs); ++row) pars.push_back(draw.real(0.0, 1.0));
    pars.push_back(draw.real(0.5, 5.0));
  }
  return pars;
}

// Positions of the real-valued parameters (thresholds, exponents, table
// values, rates) of a network, in vector order.
inline std::vector<int> real_parameter_positions(const std::vector<double> &pars, int n_species) {
  std::vector<int> positions;
  int g = 0;
  for (int s = 0; s < n_species; ++s) {
    const int m = static_cast<int>(pars[g]);
    if (m <= 0) {
      positions.push_back(g + 1);
      g += 2;
      continue;
    }
    for (int j = 0; j < m; ++j) {
      positions.push_back(g + 2 + 3 * j);
      positions.push_back(g + 3 + 3 * j);
    }
    for (int i = 0; i <= (1 << m); ++i) positions.push_back(g + 1 + 3 * m + i);
    g += 2 + 3 * m + (1 << m);
  }
  return positions;
}

}  // namespace durvo_test

#endif
