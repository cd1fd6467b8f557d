// The dense Jacobian of the logic right-hand side, bit for bit the matrix
// that CVODES 6.4.1's difference quotient (cvLsDenseDQJac) forms, at a
// fraction of its cost.
//
// CVODES perturbs one state at a time, y_j + inc_j, evaluates the whole
// right-hand side and stores column j as inc_inv * (f(y + inc_j e_j) - fy)
// through N_VLinearSum(inc_inv, ftemp, -inc_inv, fy, column). Only the species
// that read y_j (through an input, or their own level) can change; every other
// entry of f(y + inc_j e_j) is the same evaluation of the same numbers as in
// fy, which CVODES evaluated at this very y just before (its Newton residual,
// or the staggered sensitivity set-up's evaluation at the corrected y). So
// here ftemp is fy with only the readers of y_j evaluated again, each from
// the activations at y with the ones that read y_j formed anew; the column
// then goes through the same N_VLinearSum, and the increment comes from the
// same step size, error weights, unit roundoff and weighted norm of fy.
// Blocks that cannot be found (a NaN derivative from there on) read nothing
// and keep fy's NaN, as the full evaluation gives it again.
#ifndef DURVO_SRC_LOGIC_LOGIC_JACOBIAN_HPP
#define DURVO_SRC_LOGIC_LOGIC_JACOBIAN_HPP

#include <cvodes/cvodes.h>
#include <nvector/nvector_serial.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <type_traits>

#include "logic_rhs.hpp"
#include "rhs_jacobian.hpp"

namespace durvo {

namespace logic_jacobian_detail {

struct VectorFree {
  void operator()(N_Vector vector) const { N_VDestroy(vector); }
};

}  // namespace logic_jacobian_detail

template <Inhibition variant>
int logic_jacobian(realtype t, N_Vector y_vector, N_Vector fy, SUNMatrix jacobian, void *user_data,
                   N_Vector tmp1, N_Vector tmp2, N_Vector) {
  (void)t;
  using logic_jacobian_detail::VectorFree;
  const DURVO_model *model = static_cast<const DURVO_model *>(user_data);
  JacobianRun *run = current_jacobian_run();
  if (run == nullptr) return -1;
  void *cvode_mem = run->cvode_mem;

  const int n_states = model->n_states;
  const sunindextype n = SUNDenseMatrix_Columns(jacobian);
  const double *pars = model->pars;
  const long long n_pars = model->n_pars;
  double *const *u = model->u;
  double *y = NV_DATA_S(y_vector);
  const double *fy_data = NV_DATA_S(fy);
  PowCache &powers = thread_pow_cache();

  // Structure of the findable blocks: where each starts, its inputs, and
  // for every state the species that read it (itself included).
  int n_findable = 0;
  long long n_entries = 0;
  {
    long long g = 0;
    for (int s = 0; s < n_states; ++s) {
      SpeciesBlock block;
      if (read_species_block(pars, n_pars, g, &block) != BlockFit::fits) break;
      n_entries += block.n_inputs;
      g += block.length;
      ++n_findable;
    }
  }
  const std::size_t ns = static_cast<std::size_t>(n_states);
  const std::size_t integers_needed = 5 * ns + 3 + 2 * static_cast<std::size_t>(n_entries);
  if (!run->reserve_work(static_cast<std::size_t>(n_entries) + 1, integers_needed)) return -1;
  long long *block_start = run->integers.data();
  long long *first_entry = block_start + ns;
  long long *reader_offset = first_entry + ns + 1;
  long long *fill = reader_offset + ns + 1;
  long long *readers = fill + ns;  // ns + n_entries at most
  // Per input entry, the state it reads, or -1 for INPUT_ON, INPUT_OFF and
  // codes that name no state.
  long long *input_state = readers + ns + n_entries;
  double *activation = run->reals.data();
  // A species reading the same state twice is listed once among its readers.
  auto first_read = [input_state](long long first, int j) {
    for (int earlier = 0; earlier < j; ++earlier)
      if (input_state[first + earlier] == input_state[first + j]) return false;
    return true;
  };

  for (std::size_t i = 0; i <= ns; ++i) reader_offset[i] = 0;
  {
    long long g = 0;
    long long entry_count = 0;
    for (int s = 0; s < n_findable; ++s) {
      SpeciesBlock block{0, 0};  // every one of them fits
      read_species_block(pars, n_pars, g, &block);
      block_start[s] = g;
      first_entry[s] = entry_count;
      ++reader_offset[s + 1];  // its own level
      for (int j = 0; j < block.n_inputs; ++j) {
        const long long entry = input_entry_position(g, j);
        int index = 0;
        const bool reads_state = truncate_input_index(pars[entry], n_states, &index) && index >= 0;
        const long long state = reads_state ? index : -1;
        input_state[entry_count + j] = state;
        if (state >= 0 && state != s && first_read(entry_count, j)) ++reader_offset[state + 1];
        activation[entry_count + j] =
            input_activation<variant>(pars, entry, n_states, y, u, powers);
      }
      entry_count += block.n_inputs;
      g += block.length;
    }
    first_entry[n_findable] = entry_count;
  }
  for (std::size_t i = 0; i < ns; ++i) reader_offset[i + 1] += reader_offset[i];
  for (std::size_t i = 0; i < ns; ++i) fill[i] = reader_offset[i];
  for (int s = 0; s < n_findable; ++s) {
    readers[fill[s]++] = s;
    const long long first = first_entry[s];
    const int m = static_cast<int>(first_entry[s + 1] - first);
    for (int j = 0; j < m; ++j) {
      const long long state = input_state[first + j];
      if (state >= 0 && state != s && first_read(first, j)) readers[fill[state]++] = s;
    }
  }

  // The increment of each column, as CVODES forms it.
  if (CVodeGetErrWeights(cvode_mem, tmp1) < 0) return -1;
  realtype h = 0.0;
  if (CVodeGetCurrentStep(cvode_mem, &h) < 0) return -1;
  const double *ewt = NV_DATA_S(tmp1);
  const realtype uround = DBL_EPSILON;
  const realtype srur = uround <= 0.0 ? 0.0 : std::sqrt(uround);
  const realtype fnorm = N_VWrmsNorm(fy, tmp1);
  const realtype min_inc =
      (fnorm != 0.0) ? (RCONST(1000.0) * std::fabs(h) * uround * n * fnorm) : RCONST(1.0);

  N_Vector ftemp = tmp2;
  double *f = NV_DATA_S(ftemp);
  for (sunindextype i = 0; i < n; ++i) f[i] = fy_data[i];
  std::unique_ptr<std::remove_pointer_t<N_Vector>, VectorFree> column(N_VCloneEmpty(tmp1));
  if (!column) return -1;

  double local_activation[MAX_INPUTS];
  double complement[MAX_INPUTS];
  for (sunindextype j = 0; j < n; ++j) {
    N_VSetArrayPointer(SUNDenseMatrix_Column(jacobian, j), column.get());
    const double saved = y[j];
    const double a_inc = srur * std::fabs(saved);
    const double b_inc = min_inc / ewt[j];
    const double inc = a_inc > b_inc ? a_inc : b_inc;
    y[j] += inc;

    const long long first = reader_offset[j];
    const long long last = reader_offset[j + 1];
    for (long long r = first; r < last; ++r) {
      const int s = static_cast<int>(readers[r]);
      const long long g = block_start[s];
      const int m = static_cast<int>(first_entry[s + 1] - first_entry[s]);
      if (m == 0) {
        f[s] = species_derivative_without_inputs<variant>(pars, g, s, y);
        continue;
      }
      const double *base = activation + first_entry[s];
      const long long *base_state = input_state + first_entry[s];
      for (int e = 0; e < m; ++e) {
        const long long entry = input_entry_position(g, e);
        const double a = base_state[e] == j
                             ? input_activation<variant>(pars, entry, n_states, y, u, powers)
                             : base[e];
        local_activation[e] = a;
        complement[e] = 1.0 - a;
      }
      const double value =
          table_value(pars + truth_table_position(g, m), m, local_activation, complement);
      f[s] = species_derivative<variant>(pars, g, m, s, value, y, u);
    }

    y[j] = saved;
    const double inc_inv = RCONST(1.0) / inc;
    N_VLinearSum(inc_inv, ftemp, -inc_inv, fy, column.get());
    for (long long r = first; r < last; ++r) {
      const long long s = readers[r];
      f[s] = fy_data[s];
    }
  }
  return 0;
}

}  // namespace durvo

#endif
