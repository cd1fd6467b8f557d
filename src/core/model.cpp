// The experiment record and its run-statistics record: creation with
// defaults, release, and a compile-time check that the layout keeps the
// declared field order shared with outside callers.
#include "durvo/model.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace {

// The field order of both records is part of their contract with C callers
// and an outside 32-bit runtime; a reordered or retyped field must not build.
#define DURVO_FIELD(record, field, type) \
  static_assert(std::is_same<decltype(record::field), type>::value, #field " has the wrong type")
#define DURVO_BEFORE(record, first, second)                                \
  static_assert(offsetof(record, first) < offsetof(record, second), #first \
                " must "                                                   \
                "precede " #second)

static_assert(std::is_standard_layout<DURVO_model>::value, "DURVO_model must stay a C record");
static_assert(std::is_standard_layout<DURVO_model_stats>::value,
              "DURVO_model_stats must stay a C record");
static_assert(offsetof(DURVO_model, n_states) == 0, "n_states must be the first field");
static_assert(offsetof(DURVO_model_stats, flag) == 0, "flag must be the first field");

DURVO_FIELD(DURVO_model, n_states, int);
DURVO_FIELD(DURVO_model, n_observables, int);
DURVO_FIELD(DURVO_model, index_observables, int *);
DURVO_FIELD(DURVO_model, exp_num, int);
DURVO_FIELD(DURVO_model, n_pars, int);
DURVO_FIELD(DURVO_model, n_opt_pars, int);
DURVO_FIELD(DURVO_model, n_sens, int);
DURVO_FIELD(DURVO_model, pars, double *);
DURVO_FIELD(DURVO_model, opt_pars_a, double *);
DURVO_FIELD(DURVO_model, opt_pars_b, double *);
DURVO_FIELD(DURVO_model, opt_pars_c, double *);
DURVO_FIELD(DURVO_model, index_opt_pars, int *);
DURVO_FIELD(DURVO_model, t_0, double);
DURVO_FIELD(DURVO_model, t_f, double);
DURVO_FIELD(DURVO_model, n_times, int);
DURVO_FIELD(DURVO_model, t_s, double *);
DURVO_FIELD(DURVO_model, y0, double *);
DURVO_FIELD(DURVO_model, n_opt_ics, int);
DURVO_FIELD(DURVO_model, index_opt_ics, int *);
DURVO_FIELD(DURVO_model, opt_ics_a, double *);
DURVO_FIELD(DURVO_model, opt_ics_b, double *);
DURVO_FIELD(DURVO_model, opt_ics_c, double *);
DURVO_FIELD(DURVO_model, n_stimuli, int);
DURVO_FIELD(DURVO_model, n_tcon, int);
DURVO_FIELD(DURVO_model, t_con, double *);
DURVO_FIELD(DURVO_model, u, double **);
DURVO_FIELD(DURVO_model, u_slope, double **);
DURVO_FIELD(DURVO_model, tcon_start, double);
DURVO_FIELD(DURVO_model, tcon_index, int);
DURVO_FIELD(DURVO_model, rhs, CVRhsFn);
DURVO_FIELD(DURVO_model, jacobian, CVDlsDenseJacFn);
DURVO_FIELD(DURVO_model, obs_function, DURVO_obs_fn);
DURVO_FIELD(DURVO_model, sens_obs_function, DURVO_obs_fn);
DURVO_FIELD(DURVO_model, y_at_tcon, DURVO_y_at_tcon_fn);
DURVO_FIELD(DURVO_model, sim_states, double **);
DURVO_FIELD(DURVO_model, sens_states, double ***);
DURVO_FIELD(DURVO_model, sim_observables, double **);
DURVO_FIELD(DURVO_model, sens_observables, double ***);
DURVO_FIELD(DURVO_model, exp_data, double **);
DURVO_FIELD(DURVO_model, data_weight, double **);
DURVO_FIELD(DURVO_model, obs_scale, double *);
DURVO_FIELD(DURVO_model, rtol, double);
DURVO_FIELD(DURVO_model, atol, double);
DURVO_FIELD(DURVO_model, max_step_size, double);
DURVO_FIELD(DURVO_model, max_num_steps, int);
DURVO_FIELD(DURVO_model, max_error_test_fails, int);
DURVO_FIELD(DURVO_model, use_jacobian, int);
DURVO_FIELD(DURVO_model, compute_sens, int);
DURVO_FIELD(DURVO_model, aux_real, double);
DURVO_FIELD(DURVO_model, obs_by_function, int);
DURVO_FIELD(DURVO_model, sens_obs_by_function, int);
DURVO_FIELD(DURVO_model, stats, DURVO_model_stats *);

DURVO_BEFORE(DURVO_model, n_states, n_observables);
DURVO_BEFORE(DURVO_model, n_observables, index_observables);
DURVO_BEFORE(DURVO_model, index_observables, exp_num);
DURVO_BEFORE(DURVO_model, exp_num, n_pars);
DURVO_BEFORE(DURVO_model, n_pars, n_opt_pars);
DURVO_BEFORE(DURVO_model, n_opt_pars, n_sens);
DURVO_BEFORE(DURVO_model, n_sens, pars);
DURVO_BEFORE(DURVO_model, pars, opt_pars_a);
DURVO_BEFORE(DURVO_model, opt_pars_a, opt_pars_b);
DURVO_BEFORE(DURVO_model, opt_pars_b, opt_pars_c);
DURVO_BEFORE(DURVO_model, opt_pars_c, index_opt_pars);
DURVO_BEFORE(DURVO_model, index_opt_pars, t_0);
DURVO_BEFORE(DURVO_model, t_0, t_f);
DURVO_BEFORE(DURVO_model, t_f, n_times);
DURVO_BEFORE(DURVO_model, n_times, t_s);
DURVO_BEFORE(DURVO_model, t_s, y0);
DURVO_BEFORE(DURVO_model, y0, n_opt_ics);
DURVO_BEFORE(DURVO_model, n_opt_ics, index_opt_ics);
DURVO_BEFORE(DURVO_model, index_opt_ics, opt_ics_a);
DURVO_BEFORE(DURVO_model, opt_ics_a, opt_ics_b);
DURVO_BEFORE(DURVO_model, opt_ics_b, opt_ics_c);
DURVO_BEFORE(DURVO_model, opt_ics_c, n_stimuli);
DURVO_BEFORE(DURVO_model, n_stimuli, n_tcon);
DURVO_BEFORE(DURVO_model, n_tcon, t_con);
DURVO_BEFORE(DURVO_model, t_con, u);
DURVO_BEFORE(DURVO_model, u, u_slope);
DURVO_BEFORE(DURVO_model, u_slope, tcon_start);
DURVO_BEFORE(DURVO_model, tcon_start, tcon_index);
DURVO_BEFORE(DURVO_model, tcon_index, rhs);
DURVO_BEFORE(DURVO_model, rhs, jacobian);
DURVO_BEFORE(DURVO_model, jacobian, obs_function);
DURVO_BEFORE(DURVO_model, obs_function, sens_obs_function);
DURVO_BEFORE(DURVO_model, sens_obs_function, y_at_tcon);
DURVO_BEFORE(DURVO_model, y_at_tcon, sim_states);
DURVO_BEFORE(DURVO_model, sim_states, sens_states);
DURVO_BEFORE(DURVO_model, sens_states, sim_observables);
DURVO_BEFORE(DURVO_model, sim_observables, sens_observables);
DURVO_BEFORE(DURVO_model, sens_observables, exp_data);
DURVO_BEFORE(DURVO_model, exp_data, data_weight);
DURVO_BEFORE(DURVO_model, data_weight, obs_scale);
DURVO_BEFORE(DURVO_model, obs_scale, rtol);
DURVO_BEFORE(DURVO_model, rtol, atol);
DURVO_BEFORE(DURVO_model, atol, max_step_size);
DURVO_BEFORE(DURVO_model, max_step_size, max_num_steps);
DURVO_BEFORE(DURVO_model, max_num_steps, max_error_test_fails);
DURVO_BEFORE(DURVO_model, max_error_test_fails, use_jacobian);
DURVO_BEFORE(DURVO_model, use_jacobian, compute_sens);
DURVO_BEFORE(DURVO_model, compute_sens, aux_real);
DURVO_BEFORE(DURVO_model, aux_real, obs_by_function);
DURVO_BEFORE(DURVO_model, obs_by_function, sens_obs_by_function);
DURVO_BEFORE(DURVO_model, sens_obs_by_function, stats);

DURVO_FIELD(DURVO_model_stats, flag, int);
DURVO_FIELD(DURVO_model_stats, sens_on, int);
DURVO_FIELD(DURVO_model_stats, num_steps, long);
DURVO_FIELD(DURVO_model_stats, num_rhs_evals, long);
DURVO_FIELD(DURVO_model_stats, num_lin_solv_setups, long);
DURVO_FIELD(DURVO_model_stats, num_nonlin_solv_iters, long);
DURVO_FIELD(DURVO_model_stats, num_nonlin_solv_conv_fails, long);
DURVO_FIELD(DURVO_model_stats, num_err_test_fails, long);
DURVO_FIELD(DURVO_model_stats, sens_num_rhs_evals, long);
DURVO_FIELD(DURVO_model_stats, num_rhs_evals_sens, long);
DURVO_FIELD(DURVO_model_stats, sens_num_lin_solv_setups, long);
DURVO_FIELD(DURVO_model_stats, sens_num_nonlin_solv_iters, long);
DURVO_FIELD(DURVO_model_stats, sens_num_nonlin_solv_conv_fails, long);
DURVO_FIELD(DURVO_model_stats, sens_num_err_test_fails, long);
DURVO_FIELD(DURVO_model_stats, n_extra, int);

DURVO_BEFORE(DURVO_model_stats, flag, sens_on);
DURVO_BEFORE(DURVO_model_stats, sens_on, num_steps);
DURVO_BEFORE(DURVO_model_stats, num_steps, num_rhs_evals);
DURVO_BEFORE(DURVO_model_stats, num_rhs_evals, num_lin_solv_setups);
DURVO_BEFORE(DURVO_model_stats, num_lin_solv_setups, num_nonlin_solv_iters);
DURVO_BEFORE(DURVO_model_stats, num_nonlin_solv_iters, num_nonlin_solv_conv_fails);
DURVO_BEFORE(DURVO_model_stats, num_nonlin_solv_conv_fails, num_err_test_fails);
DURVO_BEFORE(DURVO_model_stats, num_err_test_fails, sens_num_rhs_evals);
DURVO_BEFORE(DURVO_model_stats, sens_num_rhs_evals, num_rhs_evals_sens);
DURVO_BEFORE(DURVO_model_stats, num_rhs_evals_sens, sens_num_lin_solv_setups);
DURVO_BEFORE(DURVO_model_stats, sens_num_lin_solv_setups, sens_num_nonlin_solv_iters);
DURVO_BEFORE(DURVO_model_stats, sens_num_nonlin_solv_iters, sens_num_nonlin_solv_conv_fails);
DURVO_BEFORE(DURVO_model_stats, sens_num_nonlin_solv_conv_fails, sens_num_err_test_fails);
DURVO_BEFORE(DURVO_model_stats, sens_num_err_test_fails, n_extra);
DURVO_BEFORE(DURVO_model_stats, n_extra, extra);

#undef DURVO_FIELD
#undef DURVO_BEFORE

const double not_a_number = std::numeric_limits<double>::quiet_NaN();

// Arrays start zeroed so that fields the creator never fills read as
// neutral values instead of heap contents.
template <typename T>
T *new_array(int count) {
  return static_cast<T *>(std::calloc(count > 0 ? static_cast<std::size_t>(count) : 0, sizeof(T)));
}

double *new_filled_row(int count, double value) {
  double *row = new_array<double>(count);
  for (int i = 0; i < count; ++i) row[i] = value;
  return row;
}

std::size_t count_of(int count) { return count > 0 ? static_cast<std::size_t>(count) : 0; }

// Bytes of n pointers, rounded up so that the doubles behind them stay
// aligned also where a pointer is narrower than a double (32-bit targets).
std::size_t pointer_bytes(std::size_t n) {
  const std::size_t bytes = n * sizeof(void *);
  return (bytes + alignof(double) - 1) / alignof(double) * alignof(double);
}

// A row table lives in one heap block, the row pointers first and the rows
// behind them: a record holds a few dozen blocks instead of one per row,
// which makes creating and releasing the records of a call several times
// cheaper. Only this file knows the shape; free() of the table releases all.
double **new_row_table(int rows, int columns, double value) {
  const std::size_t n_rows = count_of(rows);
  const std::size_t n_columns = count_of(columns);
  const std::size_t header = pointer_bytes(n_rows);
  // Every pointer and value is written below; nothing needs zeroing first.
  char *block = static_cast<char *>(std::malloc(header + n_rows * n_columns * sizeof(double)));
  double **table = reinterpret_cast<double **>(block);
  double *data = reinterpret_cast<double *>(block + header);
  for (std::size_t r = 0; r < n_rows; ++r) {
    table[r] = data + r * n_columns;
    for (std::size_t c = 0; c < n_columns; ++c) table[r][c] = value;
  }
  return table;
}

// The same for a three-level table: outer pointers, middle pointers, values.
double ***new_three_level_table(int rows, int middle, int columns, double value) {
  const std::size_t n_rows = count_of(rows);
  const std::size_t n_middle = count_of(middle);
  const std::size_t n_columns = count_of(columns);
  const std::size_t outer_bytes = pointer_bytes(n_rows);
  const std::size_t middle_bytes = pointer_bytes(n_rows * n_middle);
  char *block = static_cast<char *>(
      std::malloc(outer_bytes + middle_bytes + n_rows * n_middle * n_columns * sizeof(double)));
  double ***table = reinterpret_cast<double ***>(block);
  double **middle_pointers = reinterpret_cast<double **>(block + outer_bytes);
  double *data = reinterpret_cast<double *>(block + outer_bytes + middle_bytes);
  for (std::size_t r = 0; r < n_rows; ++r) {
    table[r] = middle_pointers + r * n_middle;
    for (std::size_t p = 0; p < n_middle; ++p) {
      table[r][p] = data + (r * n_middle + p) * n_columns;
      for (std::size_t c = 0; c < n_columns; ++c) table[r][p][c] = value;
    }
  }
  return table;
}

}  // namespace

extern "C" {

DURVO_model *allocate_DURVO_model(int n_states, int n_observables, int n_pars, int n_opt_pars,
                                  int n_times, int n_opt_ics, int n_stimuli, int n_tcon,
                                  int exp_num) {
  // calloc leaves the callback slots empty and every unset number at zero.
  DURVO_model *model = static_cast<DURVO_model *>(std::calloc(1, sizeof(DURVO_model)));
  model->n_observables = n_observables;
  model->n_states = n_states;
  model->exp_num = exp_num;

  model->index_observables = new_array<int>(n_observables);
  for (int o = 0; o < n_observables; ++o) model->index_observables[o] = o;

  model->n_pars = n_pars;
  model->n_opt_pars = n_opt_pars;
  model->n_sens = n_opt_pars + n_opt_ics;

  // The n_opt_ics entries past n_pars stay 0.0: they are the parameters that
  // initial-condition sensitivities name and no right-hand side reads.
  model->pars = new_array<double>(n_pars + n_opt_ics);

  model->index_opt_pars = new_array<int>(n_opt_pars);
  for (int k = 0; k < n_opt_pars; ++k) model->index_opt_pars[k] = k;
  model->opt_pars_a = new_array<double>(n_opt_pars);
  model->opt_pars_b = new_array<double>(n_opt_pars);
  model->opt_pars_c = new_array<double>(n_opt_pars);

  model->n_times = n_times;
  model->t_0 = 0.0;
  model->t_f = static_cast<double>(n_times) - 1.0;
  model->t_s = new_array<double>(n_times);
  for (int i = 0; i < n_times; ++i) model->t_s[i] = i;

  model->y0 = new_array<double>(n_states);

  model->n_opt_ics = n_opt_ics;
  model->index_opt_ics = new_array<int>(n_opt_ics);
  model->opt_ics_a = new_array<double>(n_opt_ics);
  model->opt_ics_b = new_array<double>(n_opt_ics);
  model->opt_ics_c = new_array<double>(n_opt_ics);

  model->n_tcon = n_tcon;
  model->n_stimuli = n_stimuli;
  model->t_con = new_array<double>(n_tcon);
  for (int i = 0; i < n_tcon; ++i) model->t_con[i] = i;

  const int n_intervals = n_tcon > 1 ? n_tcon - 1 : 0;
  model->u = new_row_table(n_stimuli, n_intervals, 1.0);
  model->u_slope = new_row_table(n_stimuli, n_intervals, 0.0);

  // Output tables start as NaN, so the columns a failed run never reached
  // cannot pass for results.
  model->sim_states = new_row_table(n_states, n_times, not_a_number);
  model->sens_states = new_three_level_table(n_states, model->n_sens, n_times, not_a_number);
  model->sens_observables =
      new_three_level_table(n_observables, model->n_sens, n_times, not_a_number);
  model->sim_observables = new_row_table(n_observables, n_times, not_a_number);

  model->data_weight = new_row_table(n_observables, n_times, 1.0);
  model->exp_data = new_row_table(n_observables, n_times, 0.0);
  model->obs_scale = new_filled_row(n_observables, 1.0);

  model->max_num_steps = 1000000;
  model->max_error_test_fails = 50;
  model->rtol = 1e-6;
  model->atol = 1e-6;
  model->max_step_size = DBL_MAX;
  model->use_jacobian = 0;
  model->compute_sens = 0;
  model->aux_real = 0.001;
  model->obs_by_function = 0;
  model->sens_obs_by_function = 0;

  model->stats = static_cast<DURVO_model_stats *>(std::calloc(1, sizeof(DURVO_model_stats)));
  model->stats->n_extra = 0;
  return model;
}

// Both free functions accept NULL, as free does.
void free_DURVO_model(DURVO_model *model) {
  if (model == nullptr) return;
  std::free(model->index_observables);
  std::free(model->pars);
  std::free(model->index_opt_pars);
  std::free(model->opt_pars_a);
  std::free(model->opt_pars_b);
  std::free(model->opt_pars_c);
  std::free(model->t_s);
  std::free(model->y0);
  std::free(model->index_opt_ics);
  std::free(model->opt_ics_a);
  std::free(model->opt_ics_b);
  std::free(model->opt_ics_c);
  std::free(model->t_con);
  // Each table is one block (see new_row_table).
  std::free(model->u);
  std::free(model->u_slope);
  std::free(model->sim_states);
  std::free(model->sens_states);
  std::free(model->sens_observables);
  std::free(model->sim_observables);
  std::free(model->data_weight);
  std::free(model->exp_data);
  std::free(model->obs_scale);
  free_DURVO_model_stats(model->stats);
  std::free(model);
}

void free_DURVO_model_stats(DURVO_model_stats *stats) {
  if (stats == nullptr) return;
  if (stats->n_extra > 0) std::free(stats->extra);
  std::free(stats);
}

}  // extern "C"
