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

#include "record_counts.hpp"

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

std::size_t count_of(int count) { return count > 0 ? static_cast<std::size_t>(count) : 0; }

// A record and every array and table it owns live in one heap block, the
// record first: allocating and releasing the records of a call costs two
// heap operations per record instead of a few dozen, and far fewer reads of
// heap headers in memory that the worker threads wrote. Only this file knows
// the shape; free() of the record releases all of it.
//
// Pieces are carved one after another, each rounded up to a double, so that
// every double stays aligned also where a pointer is narrower (32-bit
// targets). The same walk first runs without a block, only to add up the
// bytes; a total that size_t cannot hold marks the record as too large, so
// that no block of a wrapped-around size is ever carved.
class Carver {
 public:
  explicit Carver(char *block) : block_(block) {}
  template <typename T>
  T *take(std::size_t count) {
    T *piece = block_ == nullptr ? nullptr : reinterpret_cast<T *>(block_ + used_);
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    if (count > (most - alignof(double)) / sizeof(T)) {
      too_large_ = true;
      return piece;
    }
    const std::size_t bytes =
        (count * sizeof(T) + alignof(double) - 1) / alignof(double) * alignof(double);
    if (bytes > most - used_) too_large_ = true;
    if (!too_large_) used_ += bytes;
    return piece;
  }
  bool filling() const { return block_ != nullptr; }
  std::size_t used() const { return used_; }
  bool too_large() const { return too_large_; }

 private:
  char *block_;
  std::size_t used_ = 0;
  bool too_large_ = false;
};

// a * b, or the largest size when the product does not fit (the carver then
// finds the piece too large).
std::size_t product(std::size_t a, std::size_t b) {
  if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a)
    return std::numeric_limits<std::size_t>::max();
  return a * b;
}

// A zeroed array, so that fields the creator never fills read as neutral
// values instead of heap contents.
template <typename T>
T *zeroed_array(Carver &carver, int count) {
  T *array = carver.take<T>(count_of(count));
  if (carver.filling())
    for (std::size_t i = 0; i < count_of(count); ++i) array[i] = T();
  return array;
}

// Entry i is i.
template <typename T>
T *counting_array(Carver &carver, int count) {
  T *array = carver.take<T>(count_of(count));
  if (carver.filling())
    for (int i = 0; i < count; ++i) array[i] = static_cast<T>(i);
  return array;
}

double *filled_row(Carver &carver, int count, double value) {
  double *row = carver.take<double>(count_of(count));
  if (carver.filling())
    for (int i = 0; i < count; ++i) row[i] = value;
  return row;
}

// Row pointers, then the rows, every value set.
double **row_table(Carver &carver, int rows, int columns, double value) {
  const std::size_t n_rows = count_of(rows);
  const std::size_t n_columns = count_of(columns);
  double **table = carver.take<double *>(n_rows);
  double *data = carver.take<double>(product(n_rows, n_columns));
  if (carver.filling()) {
    for (std::size_t r = 0; r < n_rows; ++r) {
      table[r] = data + r * n_columns;
      for (std::size_t c = 0; c < n_columns; ++c) table[r][c] = value;
    }
  }
  return table;
}

// The same for a three-level table: outer pointers, middle pointers, values.
double ***three_level_table(Carver &carver, int rows, int middle, int columns, double value) {
  const std::size_t n_rows = count_of(rows);
  const std::size_t n_middle = count_of(middle);
  const std::size_t n_columns = count_of(columns);
  double ***table = carver.take<double **>(n_rows);
  double **middle_pointers = carver.take<double *>(product(n_rows, n_middle));
  double *data = carver.take<double>(product(product(n_rows, n_middle), n_columns));
  if (carver.filling()) {
    for (std::size_t r = 0; r < n_rows; ++r) {
      table[r] = middle_pointers + r * n_middle;
      for (std::size_t p = 0; p < n_middle; ++p) {
        table[r][p] = data + (r * n_middle + p) * n_columns;
        for (std::size_t c = 0; c < n_columns; ++c) table[r][p][c] = value;
      }
    }
  }
  return table;
}

// Lays the record and its arrays out in the carver's block, with the
// defaults of a new record; without a block it only counts the bytes.
DURVO_model *lay_out_model(Carver &carver, int n_states, int n_observables, int n_pars,
                           int n_opt_pars, int n_times, int n_opt_ics, int n_stimuli, int n_tcon,
                           int exp_num) {
  // Zeroed: the callback slots empty and every unset number at zero.
  DURVO_model *model = zeroed_array<DURVO_model>(carver, 1);
  DURVO_model record{};
  record.n_observables = n_observables;
  record.n_states = n_states;
  record.exp_num = exp_num;

  record.index_observables = counting_array<int>(carver, n_observables);

  // Both derived counts fit an int: allocate_DURVO_model refuses the record
  // before it is laid out otherwise.
  record.n_pars = n_pars;
  record.n_opt_pars = n_opt_pars;
  record.n_sens = static_cast<int>(durvo::sensitivity_count(n_opt_pars, n_opt_ics));

  // The n_opt_ics entries past n_pars stay 0.0: they are the parameters that
  // initial-condition sensitivities name and no right-hand side reads.
  record.pars =
      zeroed_array<double>(carver, static_cast<int>(durvo::parameter_count(n_pars, n_opt_ics)));

  record.index_opt_pars = counting_array<int>(carver, n_opt_pars);
  record.opt_pars_a = zeroed_array<double>(carver, n_opt_pars);
  record.opt_pars_b = zeroed_array<double>(carver, n_opt_pars);
  record.opt_pars_c = zeroed_array<double>(carver, n_opt_pars);

  record.n_times = n_times;
  record.t_0 = 0.0;
  record.t_f = static_cast<double>(n_times) - 1.0;
  record.t_s = counting_array<double>(carver, n_times);

  record.y0 = zeroed_array<double>(carver, n_states);

  record.n_opt_ics = n_opt_ics;
  record.index_opt_ics = zeroed_array<int>(carver, n_opt_ics);
  record.opt_ics_a = zeroed_array<double>(carver, n_opt_ics);
  record.opt_ics_b = zeroed_array<double>(carver, n_opt_ics);
  record.opt_ics_c = zeroed_array<double>(carver, n_opt_ics);

  record.n_tcon = n_tcon;
  record.n_stimuli = n_stimuli;
  record.t_con = counting_array<double>(carver, n_tcon);

  const int n_intervals = n_tcon > 1 ? n_tcon - 1 : 0;
  record.u = row_table(carver, n_stimuli, n_intervals, 1.0);
  record.u_slope = row_table(carver, n_stimuli, n_intervals, 0.0);

  // Output tables start as NaN, so the columns a failed run never reached
  // cannot pass for results.
  record.sim_states = row_table(carver, n_states, n_times, not_a_number);
  record.sens_states = three_level_table(carver, n_states, record.n_sens, n_times, not_a_number);
  record.sens_observables =
      three_level_table(carver, n_observables, record.n_sens, n_times, not_a_number);
  record.sim_observables = row_table(carver, n_observables, n_times, not_a_number);

  record.data_weight = row_table(carver, n_observables, n_times, 1.0);
  record.exp_data = row_table(carver, n_observables, n_times, 0.0);
  record.obs_scale = filled_row(carver, n_observables, 1.0);

  record.max_num_steps = 1000000;
  record.max_error_test_fails = 50;
  record.rtol = 1e-6;
  record.atol = 1e-6;
  record.max_step_size = DBL_MAX;
  record.use_jacobian = 0;
  record.compute_sens = 0;
  record.aux_real = 0.001;
  record.obs_by_function = 0;
  record.sens_obs_by_function = 0;
  if (carver.filling()) *model = record;
  return model;
}

}  // namespace

extern "C" {

DURVO_model *allocate_DURVO_model(int n_states, int n_observables, int n_pars, int n_opt_pars,
                                  int n_times, int n_opt_ics, int n_stimuli, int n_tcon,
                                  int exp_num) {
  // n_sens and the int indices of the spare parameters, n_pars + q, must be
  // able to hold what the record asks of them.
  if (!durvo::derived_counts_fit(n_pars, n_opt_pars, n_opt_ics)) return nullptr;
  Carver sizes(nullptr);
  lay_out_model(sizes, n_states, n_observables, n_pars, n_opt_pars, n_times, n_opt_ics, n_stimuli,
                n_tcon, exp_num);
  // Without memory for all of it there is no record: a half-made one would
  // be written through a null pointer here or by its first user.
  if (sizes.too_large()) return nullptr;
  char *block = static_cast<char *>(std::malloc(sizes.used()));
  if (block == nullptr) return nullptr;
  auto *stats = static_cast<DURVO_model_stats *>(std::calloc(1, sizeof(DURVO_model_stats)));
  if (stats == nullptr) {
    std::free(block);
    return nullptr;
  }
  Carver carver(block);
  DURVO_model *model = lay_out_model(carver, n_states, n_observables, n_pars, n_opt_pars, n_times,
                                     n_opt_ics, n_stimuli, n_tcon, exp_num);
  model->stats = stats;
  model->stats->n_extra = 0;
  return model;
}

// Both free functions accept NULL, as free does.
void free_DURVO_model(DURVO_model *model) {
  if (model == nullptr) return;
  free_DURVO_model_stats(model->stats);
  // The record's block holds every array and table (see Carver).
  std::free(model);
}

void free_DURVO_model_stats(DURVO_model_stats *stats) {
  if (stats == nullptr) return;
  if (stats->n_extra > 0) std::free(stats->extra);
  std::free(stats);
}

}  // extern "C"
