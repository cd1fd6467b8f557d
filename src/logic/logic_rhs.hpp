// The logic right-hand side, written once for both places an inhibitor can
// act. Each library build instantiates one variant under the name durvoRHS;
// the tests instantiate both.
#ifndef DURVO_SRC_LOGIC_LOGIC_RHS_HPP
#define DURVO_SRC_LOGIC_LOGIC_RHS_HPP

#include <limits>

#include "durvo/logic.h"
#include "hill.hpp"
#include "logic_layout.hpp"
#include "pow_cache.hpp"

namespace durvo {

// The activation of the input entry at `entry` (the position of its
// input_index) under the state y.
template <Inhibition variant>
inline double input_activation(const double *pars, long long entry, int n_states, const double *y,
                               double *const *u, PowCache &powers) {
  int index = 0;
  if (!truncate_input_index(pars[entry], n_states, &index)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (index == INPUT_ON) return 1.0;
  if (index == INPUT_OFF) return 0.0;
  const double k = pars[entry + 1];
  const double n = pars[entry + 2];
  const double k_pow = powers.pow_at(static_cast<unsigned long long>(entry), k, n);
  if constexpr (variant == Inhibition::input) {
    const double level = (1.0 - u[index][0]) * y[index];
    const double h = norm_hill_given_threshold_power(level, n, k_pow);
    // NaN fails both tests and passes through unchanged.
    return h < 0.0 ? 0.0 : (h > 1.0 ? 1.0 : h);
  } else {
    return norm_hill_given_threshold_power(y[index], n, k_pow);
  }
}

// The truth table interpolated over the activations of m >= 1 inputs: row
// by row, in ascending order from 0.0, the product 1.0 x f(0) x ... x f(m-1)
// taken left to right, times the row's table value, where f(j) is input j's
// activation or its complement as bit m-1-j of the row says.
inline double table_value_by_rows(const double *table, int m, const double *activation,
                                  const double *complement) {
  const int n_rows = truth_table_rows(m);
  double value = 0.0;
  for (int row = 0; row < n_rows; ++row) {
    double product = 1.0;
    for (int j = 0; j < m; ++j) {
      // Input 0 is the most significant bit of the row number.
      product *= ((row >> (m - 1 - j)) & 1) ? activation[j] : complement[j];
    }
    product *= table[row];
    value += product;
  }
  return value;
}

// The same numbers with the shared leading factors formed once: rows that
// agree in inputs 0 .. j share the partial product up to input j, and each
// partial product is the very product the row-by-row loop forms there.
template <int m>
inline double table_value_by_prefixes(const double *table, const double *activation,
                                      const double *complement) {
  constexpr int n_rows = 1 << m;
  double prefix[n_rows];
  prefix[0] = 1.0;
  int width = 1;
  for (int j = 0; j < m; ++j) {
    // From the top down, so that every entry is read before it is replaced.
    for (int i = width - 1; i >= 0; --i) {
      const double partial = prefix[i];
      prefix[2 * i + 1] = partial * activation[j];
      prefix[2 * i] = partial * complement[j];
    }
    width *= 2;
  }
  double value = 0.0;
  for (int row = 0; row < n_rows; ++row) value += prefix[row] * table[row];
  return value;
}

inline double table_value(const double *table, int m, const double *activation,
                          const double *complement) {
  switch (m) {
    case 1:
      return table_value_by_prefixes<1>(table, activation, complement);
    case 2:
      return table_value_by_prefixes<2>(table, activation, complement);
    case 3:
      return table_value_by_prefixes<3>(table, activation, complement);
    case 4:
      return table_value_by_prefixes<4>(table, activation, complement);
    case 5:
      return table_value_by_prefixes<5>(table, activation, complement);
    default:
      return table_value_by_rows(table, m, activation, complement);
  }
}

// The derivative of species s, whose block starts at g and declares m
// inputs, from its table value (m >= 1).
template <Inhibition variant>
inline double species_derivative(const double *pars, long long g, int m, int s, double value,
                                 const double *y, double *const *u) {
  const double tau = pars[truth_table_position(g, m) + truth_table_rows(m)];
  if constexpr (variant == Inhibition::input) {
    return (value - y[s]) * tau;
  } else {
    return (1.0 - u[s][0]) * ((value - y[s]) * tau);
  }
}

// The derivative of species s without inputs (block at g).
template <Inhibition variant>
inline double species_derivative_without_inputs(const double *pars, long long g, int s,
                                                const double *y) {
  if constexpr (variant == Inhibition::input) {
    return (0.0 - y[s]) * pars[g + 1];
  } else {
    return 0.0;
  }
}

// Walks the logic parameter vector one species block per state and writes
// every derivative once. Allocates nothing: activations live in a fixed
// store of MAX_INPUTS doubles. The floating-point order (row products left
// to right in input order with the table value last, rows summed upward from
// 0.0) is part of the model's definition.
template <Inhibition variant>
int logic_rhs(N_Vector y_vector, N_Vector ydot_vector, void *user_data) {
  const DURVO_model *model = static_cast<const DURVO_model *>(user_data);
  const int n_states = model->n_states;
  if (n_states <= 0) return 0;

  const double *pars = model->pars;
  const long long n_pars = model->n_pars;
  double *const *u = model->u;
  const double *y = NV_DATA_S(y_vector);
  double *ydot = NV_DATA_S(ydot_vector);

  double activation[MAX_INPUTS];
  double complement[MAX_INPUTS];
  PowCache &powers = thread_pow_cache();

  long long g = 0;
  for (int s = 0; s < n_states; ++s) {
    // A block that runs past the vector, or declares more inputs than the
    // store holds, leaves this and every later block unfindable: their
    // derivatives become NaN so that the integrator fails the run.
    SpeciesBlock block;
    if (read_species_block(pars, n_pars, g, &block) != BlockFit::fits) {
      for (int rest = s; rest < n_states; ++rest) {
        ydot[rest] = std::numeric_limits<double>::quiet_NaN();
      }
      return 0;
    }
    const int m = block.n_inputs;
    if (m == 0) {
      ydot[s] = species_derivative_without_inputs<variant>(pars, g, s, y);
      g += block.length;
      continue;
    }
    for (int j = 0; j < m; ++j) {
      const double a =
          input_activation<variant>(pars, input_entry_position(g, j), n_states, y, u, powers);
      activation[j] = a;
      complement[j] = 1.0 - a;
    }
    const double value = table_value(pars + truth_table_position(g, m), m, activation, complement);
    ydot[s] = species_derivative<variant>(pars, g, m, s, value, y, u);
    g += block.length;
  }
  return 0;
}

}  // namespace durvo

#endif
