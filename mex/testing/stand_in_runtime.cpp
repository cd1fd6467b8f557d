// Test layer, not the toolbox runtime: serves a plug-in's call by building
// one experiment record from prhs, installing the plug-in's callbacks and
// integrating with the project's own driver, which keeps the record's
// current control interval up to date.
#include "stand_in_runtime.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

// Lets ModelHolder release the record through free_DURVO_model, the counterpart of
// allocate_DURVO_model, on whichever path the scope is left.
struct ModelDeleter {
  void operator()(DURVO_model *model) const { free_DURVO_model(model); }
};
using ModelHolder = std::unique_ptr<DURVO_model, ModelDeleter>;

// Only the product counts, so a vector passes as a row or as a column: 1 x 26 and 26 x 1 both give
// 26.
size_t element_count(const mxArray *matrix) {
  return stand_in_matrix_rows(matrix) * stand_in_matrix_cols(matrix);
}

// The inputs as validated views into prhs.
struct CallInputs {
  // These pointers borrow the data blocks of the caller's matrices and own nothing; build_model
  // copies the values into the record.
  const double *pars = nullptr;
  const double *y0 = nullptr;
  const double *t_s = nullptr;
  int n_times = 0;
  const double *t_con = nullptr;
  int n_tcon = 0;
  const double *u = nullptr;
  const double *u_slope = nullptr;
  const double *options = nullptr;
  size_t n_options = 0;
};

// The constant false lets a failed check report its reason and leave read_inputs in one return
// statement.
bool refuse(const char *what) {
  std::fprintf(stderr, "stand-in libSharedDURVO: %s\n", what);
  return false;
}

// Checks run from pointers to sizes to values, since each stage relies on the one before. On
// false, in may be partly filled and must not be used.
bool read_inputs(int nrhs, const mxArray *prhs[], CallInputs *in) {
  if (nrhs < STAND_IN_N_INPUTS || prhs == nullptr) return refuse("expected at least 6 inputs");
  // The bound includes index 6, the optional options matrix; inputs beyond it are neither checked
  // nor read.
  for (int i = 0; i < nrhs && i <= STAND_IN_N_INPUTS; ++i) {
    if (prhs[i] == nullptr) return refuse("an input is missing");
  }
  if (element_count(prhs[0]) != PSEUDO_N_PARS) return refuse("pars must hold 120 values");
  if (element_count(prhs[1]) != PSEUDO_N_STATES) return refuse("y0 must hold 26 values");
  const size_t n_times = element_count(prhs[2]);
  const size_t n_tcon = element_count(prhs[3]);
  // The lower limit makes t_s[0] readable, and the upper one keeps the later cast to int in range.
  if (n_times < 1 || n_times > 1000000) return refuse("t_s must hold 1 to 1000000 times");
  if (n_tcon < 2 || n_tcon > 1000000) return refuse("t_con must hold 2 to 1000000 times");
  for (int i = 4; i <= 5; ++i) {
    // One column per interval between switching times: t_con of 0, 4, 10 needs 28 x 2. The minimum
    // of two times keeps the unsigned n_tcon - 1 at one or more.
    if (stand_in_matrix_rows(prhs[i]) != PSEUDO_N_CONTROLS ||
        stand_in_matrix_cols(prhs[i]) != n_tcon - 1) {
      return refuse("u and u_slope must be 28 x (length of t_con - 1)");
    }
  }
  in->pars = stand_in_matrix_data(prhs[0]);
  in->y0 = stand_in_matrix_data(prhs[1]);
  in->t_s = stand_in_matrix_data(prhs[2]);
  in->n_times = static_cast<int>(n_times);
  in->t_con = stand_in_matrix_data(prhs[3]);
  in->n_tcon = static_cast<int>(n_tcon);
  in->u = stand_in_matrix_data(prhs[4]);
  in->u_slope = stand_in_matrix_data(prhs[5]);
  for (int i = 0; i < in->n_times; ++i) {
    // The first entry has no predecessor, so it is only tested for being finite. Equal neighbours
    // are refused too.
    if (!std::isfinite(in->t_s[i]) || (i > 0 && !(in->t_s[i] > in->t_s[i - 1]))) {
      return refuse("t_s must be finite and strictly ascending");
    }
  }
  for (int k = 0; k < in->n_tcon; ++k) {
    if (!std::isfinite(in->t_con[k]) || (k > 0 && !(in->t_con[k] > in->t_con[k - 1]))) {
      return refuse("t_con must be finite and strictly ascending");
    }
  }
  // The model reads the column of the current interval, and the control
  // tables define none outside the switching times: every output time must
  // lie between the first and the last of them.
  if (in->t_con[0] > in->t_s[0] || in->t_s[in->n_times - 1] > in->t_con[in->n_tcon - 1]) {
    return refuse("t_s must lie between t_con[0] and the last switching time");
  }
  if (nrhs > STAND_IN_N_INPUTS) {
    in->options = stand_in_matrix_data(prhs[STAND_IN_N_INPUTS]);
    in->n_options = element_count(prhs[STAND_IN_N_INPUTS]);
    if (in->n_options < 2 || in->n_options > 3) {
      return refuse("options must be rtol, atol and optionally max_num_steps");
    }
    // Written as a negated range so that NaN, which fails both comparisons, is refused. The limits
    // also keep the cast to int in build_model defined; a fraction is cut off there, 2.7 becoming
    // 2.
    if (in->n_options == 3 && !(in->options[2] >= 1.0 && in->options[2] <= 2147483647.0)) {
      return refuse("max_num_steps must be a positive count");
    }
  }
  return true;
}

// Expects inputs that read_inputs accepted, because the copy loops trust their counts. The caller
// receives ownership of the filled record.
ModelHolder build_model(const CallInputs &in, CVRhsFn rhs, DURVO_obs_fn obs_function,
                        DURVO_obs_fn sens_obs_function, DURVO_y_at_tcon_fn y_at_tcon) {
  ModelHolder model(allocate_DURVO_model(PSEUDO_N_STATES, 0, PSEUDO_N_PARS, 0, in.n_times, 0,
                                         PSEUDO_N_CONTROLS, in.n_tcon, 0));
  DURVO_model *m = model.get();
  for (int p = 0; p < PSEUDO_N_PARS; ++p) m->pars[p] = in.pars[p];
  for (int s = 0; s < PSEUDO_N_STATES; ++s) m->y0[s] = in.y0[s];
  for (int i = 0; i < in.n_times; ++i) m->t_s[i] = in.t_s[i];
  m->t_0 = in.t_s[0];
  m->t_f = in.t_s[in.n_times - 1];
  for (int k = 0; k < in.n_tcon; ++k) m->t_con[k] = in.t_con[k];
  for (int r = 0; r < PSEUDO_N_CONTROLS; ++r) {
    for (int j = 0; j < in.n_tcon - 1; ++j) {
      // Turns the flat column-major input into row-wise tables: r = 2, j = 1 reads element 2 + 28
      // * 1 = 30.
      m->u[r][j] = in.u[r + PSEUDO_N_CONTROLS * j];
      m->u_slope[r][j] = in.u_slope[r + PSEUDO_N_CONTROLS * j];
    }
  }
  // Without options the record keeps the tolerances and step limit it got from
  // allocate_DURVO_model.
  if (in.n_options >= 2) {
    m->rtol = in.options[0];
    m->atol = in.options[1];
  }
  if (in.n_options == 3) m->max_num_steps = static_cast<int>(in.options[2]);
  m->rhs = rhs;
  m->jacobian = nullptr;
  m->obs_function = obs_function;
  m->sens_obs_function = sens_obs_function;
  m->y_at_tcon = y_at_tcon;
  // The driver leaves columns it never reaches untouched.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Filling with NaN before the run keeps an output time that was not reached distinguishable from
  // a computed level of zero.
  for (int s = 0; s < PSEUDO_N_STATES; ++s) {
    for (int i = 0; i < in.n_times; ++i) m->sim_states[s][i] = nan;
  }
  return model;
}

// A caller asking for fewer than two outputs need not provide a plhs[1] slot, so it is left alone.
void set_status(int nlhs, mxArray *plhs[], double status) {
  if (nlhs < 2) return;
  plhs[1] = stand_in_create_matrix(1, 1);
  stand_in_matrix_data(plhs[1])[0] = status;
}

}  // namespace

// Returns the driver's result, or 0 when the call is refused; only the status in plhs[1] tells a
// refusal from a failed integration. The caller owns the matrices placed in plhs.
extern "C" int run_mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[],
                               CVRhsFn rhs, DURVO_obs_fn obs_function,
                               DURVO_obs_fn sens_obs_function, DURVO_y_at_tcon_fn y_at_tcon) {
  if (plhs == nullptr) return 0;
  CallInputs in;
  if (rhs == nullptr || y_at_tcon == nullptr) {
    refuse("the plug-in passed no right-hand side or no control-switch hook");
  } else if (read_inputs(nrhs, prhs, &in)) {
    ModelHolder model = build_model(in, rhs, obs_function, sens_obs_function, y_at_tcon);
    const int ok = simulate_durvo_model(model.get());
    // Created whatever ok says, so a failed run still hands back the columns it completed.
    plhs[0] = stand_in_create_matrix(PSEUDO_N_STATES, static_cast<size_t>(in.n_times));
    double *states = stand_in_matrix_data(plhs[0]);
    for (int i = 0; i < in.n_times; ++i) {
      for (int s = 0; s < PSEUDO_N_STATES; ++s) {
        // Back to column-major, one column per output time: state 3 at time index 2 lands at 3 +
        // 26 * 2 = 55.
        states[s + PSEUDO_N_STATES * i] = model->sim_states[s][i];
      }
    }
    set_status(nlhs, plhs, ok ? STAND_IN_OK : STAND_IN_FAILED);
    return ok;
  }
  // Both kinds of refusal end here, so the caller gets an empty matrix instead of an unset
  // pointer.
  plhs[0] = stand_in_create_matrix(0, 0);
  set_status(nlhs, plhs, STAND_IN_BAD_INPUT);
  return 0;
}
