// The integration driver: one experiment through CVODES, restarting at the
// control switching times it passes, with the run's outcome recorded in the
// record's statistics.
#include <cvodes/cvodes.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "durvo/model.h"
#include "record_counts.hpp"
#include "rhs_jacobian.hpp"

namespace {

// What the sensitivity counters counted in the stretches before the latest
// sensitivity restart; CVodeSensReInit sets CVODES's own counters back to 0.
struct SensitivityCounts {
  long rhs_evals = 0;
  long rhs_evals_sens = 0;
  long lin_solv_setups = 0;
  long err_test_fails = 0;
  long nonlin_solv_iters = 0;
  long nonlin_solv_conv_fails = 0;
};

long read_counter(int (*getter)(void *, long *), void *cvode_mem) {
  long value = 0;
  return getter(cvode_mem, &value) < 0 ? -1 : value;
}

// The sensitivity counters as CVODES holds them now, a failed read as 0.
SensitivityCounts current_sensitivity_counts(void *cvode_mem) {
  auto read = [cvode_mem](int (*getter)(void *, long *)) {
    const long value = read_counter(getter, cvode_mem);
    return value < 0 ? 0 : value;
  };
  SensitivityCounts counts;
  counts.rhs_evals = read(CVodeGetSensNumRhsEvals);
  counts.rhs_evals_sens = read(CVodeGetNumRhsEvalsSens);
  counts.lin_solv_setups = read(CVodeGetSensNumLinSolvSetups);
  counts.err_test_fails = read(CVodeGetSensNumErrTestFails);
  counts.nonlin_solv_iters = read(CVodeGetSensNumNonlinSolvIters);
  counts.nonlin_solv_conv_fails = read(CVodeGetSensNumNonlinSolvConvFails);
  return counts;
}

void add_counts(SensitivityCounts &total, const SensitivityCounts &more) {
  total.rhs_evals += more.rhs_evals;
  total.rhs_evals_sens += more.rhs_evals_sens;
  total.lin_solv_setups += more.lin_solv_setups;
  total.err_test_fails += more.err_test_fails;
  total.nonlin_solv_iters += more.nonlin_solv_iters;
  total.nonlin_solv_conv_fails += more.nonlin_solv_conv_fails;
}

void add_unless_unread(long &field, long earlier) {
  if (field >= 0) field += earlier;
}

// set_simulation_stats, with the sensitivity counters extended over the
// stretches before the latest sensitivity restart.
void record_counters(void *cvode_mem, DURVO_model *model, const SensitivityCounts &earlier) {
  set_simulation_stats(cvode_mem, model);
  if (model->compute_sens == 0) return;
  DURVO_model_stats *stats = model->stats;
  add_unless_unread(stats->sens_num_rhs_evals, earlier.rhs_evals);
  add_unless_unread(stats->num_rhs_evals_sens, earlier.rhs_evals_sens);
  add_unless_unread(stats->sens_num_lin_solv_setups, earlier.lin_solv_setups);
  add_unless_unread(stats->sens_num_err_test_fails, earlier.err_test_fails);
  add_unless_unread(stats->sens_num_nonlin_solv_iters, earlier.nonlin_solv_iters);
  add_unless_unread(stats->sens_num_nonlin_solv_conv_fails, earlier.nonlin_solv_conv_fails);
}

// The driver's two tests of a solver result. Each returns true when the
// result ends the run, after recording the run's outcome; false otherwise,
// recording nothing.

// A constructor's result: no object ends the run with flag 0.
bool object_missing(const void *object, void *cvode_mem, DURVO_model *model,
                    const SensitivityCounts &earlier = SensitivityCounts()) {
  if (object != nullptr) return false;
  record_counters(cvode_mem, model, earlier);
  model->stats->flag = 0;
  return true;
}

// A return code: a negative one ends the run with that code.
bool call_failed(int code, void *cvode_mem, DURVO_model *model,
                 const SensitivityCounts &earlier = SensitivityCounts()) {
  if (code >= 0) return false;
  record_counters(cvode_mem, model, earlier);
  model->stats->flag = code;
  return true;
}

// Owners of the solver objects of one run.
struct ContextFree {
  void operator()(SUNContext context) const { SUNContext_Free(&context); }
};
struct VectorFree {
  void operator()(N_Vector vector) const { N_VDestroy(vector); }
};
struct SolverMemoryFree {
  void operator()(void *memory) const { CVodeFree(&memory); }
};
struct MatrixFree {
  void operator()(SUNMatrix matrix) const { SUNMatDestroy(matrix); }
};
struct LinearSolverFree {
  void operator()(SUNLinearSolver solver) const { SUNLinSolFree(solver); }
};
struct HeapFree {
  void operator()(int *block) const { std::free(block); }
};

using ContextHolder = std::unique_ptr<std::remove_pointer_t<SUNContext>, ContextFree>;
using VectorHolder = std::unique_ptr<std::remove_pointer_t<N_Vector>, VectorFree>;
using SolverMemory = std::unique_ptr<void, SolverMemoryFree>;
using MatrixHolder = std::unique_ptr<std::remove_pointer_t<SUNMatrix>, MatrixFree>;
using LinearSolverHolder =
    std::unique_ptr<std::remove_pointer_t<SUNLinearSolver>, LinearSolverFree>;
using IndexList = std::unique_ptr<int, HeapFree>;

class VectorArray {
 public:
  VectorArray() = default;
  VectorArray(const VectorArray &) = delete;
  VectorArray &operator=(const VectorArray &) = delete;
  ~VectorArray() {
    if (vectors_ != nullptr) N_VDestroyVectorArray(vectors_, count_);
  }
  void reset(N_Vector *vectors, int count) {
    if (vectors_ != nullptr) N_VDestroyVectorArray(vectors_, count_);
    vectors_ = vectors;
    count_ = count;
  }
  N_Vector *get() const { return vectors_; }

 private:
  N_Vector *vectors_ = nullptr;
  int count_ = 0;
};

void store_sensitivities(DURVO_model *model, N_Vector *sensitivities, int n_sens, int column) {
  for (int p = 0; p < n_sens; ++p) {
    const double *data = N_VGetArrayPointer(sensitivities[p]);
    for (int s = 0; s < model->n_states; ++s) model->sens_states[s][p][column] = data[s];
  }
}

int run(DURVO_model *model) {
  // Declared in the order of creation, so that leaving the run at any point
  // releases exactly what exists, in reverse order.
  ContextHolder context;
  VectorHolder y;
  IndexList plist;
  SolverMemory cvode_mem;
  MatrixHolder matrix;
  LinearSolverHolder linear_solver;
  VectorArray yS;

  SensitivityCounts earlier_sensitivity_counts;
  const bool with_sensitivities = model->compute_sens != 0;
  const int n_states = model->n_states;
  // A record whose counts were changed past what a record can hold has no
  // index list: its run fails as if the list could not be had.
  const bool counts_fit =
      durvo::derived_counts_fit(model->n_pars, model->n_opt_pars, model->n_opt_ics);
  const int n_sens =
      counts_fit ? static_cast<int>(durvo::sensitivity_count(model->n_opt_pars, model->n_opt_ics))
                 : 0;
  int flag = 0;

  SUNContext new_context = nullptr;
  if (SUNContext_Create(nullptr, &new_context) < 0) new_context = nullptr;
  context.reset(new_context);
  if (object_missing(context.get(), nullptr, model)) return 0;

  y.reset(N_VNew_Serial(n_states, context.get()));
  if (object_missing(y.get(), nullptr, model)) return 0;

  if (!counts_fit) {
    object_missing(nullptr, nullptr, model);  // records the run's outcome, flag 0
    return 0;
  }
  if (n_sens > 0) {
    plist.reset(static_cast<int *>(std::malloc(sizeof(int) * static_cast<size_t>(n_sens))));
    if (object_missing(plist.get(), nullptr, model)) return 0;
    for (int p = 0; p < model->n_opt_pars; ++p) plist.get()[p] = model->index_opt_pars[p];
    // An initial-condition sensitivity names one of the spare entries past
    // the model's parameters: no right-hand side reads them, so CVODES's
    // difference quotients add no parameter term to it. n_pars + q lies
    // below the length of pars, which fits an int.
    for (int q = 0; q < model->n_opt_ics; ++q)
      plist.get()[model->n_opt_pars + q] = model->n_pars + q;
  }

  double *y_data = N_VGetArrayPointer(y.get());
  for (int s = 0; s < n_states; ++s) y_data[s] = model->y0[s];
  // No output time, nothing to sample: t_s is not read.
  const bool output_0_is_initial = model->n_times > 0 && model->t_s[0] == model->t_0;
  if (output_0_is_initial)
    for (int s = 0; s < n_states; ++s) model->sim_states[s][0] = model->y0[s];
  const int first_output = output_0_is_initial ? 1 : 0;

  cvode_mem.reset(CVodeCreate(CV_BDF, context.get()));
  if (object_missing(cvode_mem.get(), nullptr, model)) return 0;
  void *mem = cvode_mem.get();

  flag = CVodeInit(mem, model->rhs, model->t_0, y.get());
  if (call_failed(flag, mem, model)) return 0;
  flag = CVodeSetUserData(mem, model);
  if (call_failed(flag, mem, model)) return 0;
  flag = CVodeSStolerances(mem, model->rtol, model->atol);
  if (call_failed(flag, mem, model)) return 0;
  // Not tested: with the memory in place it cannot fail.
  CVodeSetErrFile(mem, nullptr);

  // Dense direct linear solver with CVODES's difference-quotient Jacobian.
  matrix.reset(SUNDenseMatrix(n_states, n_states, context.get()));
  if (object_missing(matrix.get(), mem, model)) return 0;
  linear_solver.reset(SUNLinSol_Dense(y.get(), matrix.get(), context.get()));
  if (object_missing(linear_solver.get(), mem, model)) return 0;
  flag = CVodeSetLinearSolver(mem, linear_solver.get(), matrix.get());
  if (call_failed(flag, mem, model)) return 0;

  flag = CVodeSetMaxNumSteps(mem, model->max_num_steps);
  if (call_failed(flag, mem, model)) return 0;
  // Neither is tested: a value CVODES refuses (a negative step) leaves its
  // setting as it was, and the run goes on. A NaN step CVODES would take, and
  // then no step ever ends, so NaN keeps the default step limit too.
  if (!std::isnan(model->max_step_size)) CVodeSetMaxStep(mem, model->max_step_size);
  CVodeSetMaxErrTestFails(mem, model->max_error_test_fails);

  if (with_sensitivities) {
    yS.reset(N_VCloneVectorArray(n_sens, y.get()), n_sens);
    if (object_missing(yS.get(), mem, model)) return 0;
    for (int p = 0; p < model->n_opt_pars; ++p) {
      N_VConst(0.0, yS.get()[p]);
      if (output_0_is_initial)
        for (int s = 0; s < n_states; ++s) model->sens_states[s][p][0] = 0.0;
    }
    for (int q = 0; q < model->n_opt_ics; ++q) {
      const int p = model->n_opt_pars + q;
      double *data = N_VGetArrayPointer(yS.get()[p]);
      for (int s = 0; s < n_states; ++s) {
        data[s] = s == model->index_opt_ics[q] ? 1.0 : 0.0;
        if (output_0_is_initial) model->sens_states[s][p][0] = data[s];
      }
    }
    flag = CVodeSensInit1(mem, n_sens, CV_STAGGERED, nullptr, yS.get());
    if (call_failed(flag, mem, model)) return 0;
    flag = CVodeSensEEtolerances(mem);
    if (call_failed(flag, mem, model)) return 0;
    flag = CVodeSetSensErrCon(mem, SUNFALSE);
    if (call_failed(flag, mem, model)) return 0;
    flag = CVodeSetSensParams(mem, model->pars, nullptr, plist.get());
    if (call_failed(flag, mem, model)) return 0;
  }

  if (model->use_jacobian != 0) {
    flag = CVodeSetJacFn(mem, model->jacobian);
    if (call_failed(flag, mem, model)) return 0;
  }
  // A right-hand side may bring the exact equivalent of CVODES's own
  // difference-quotient Jacobian. Not tested: should CVODES refuse it, its
  // own one stays, with the same matrices.
  const durvo::JacobianRunScope jacobian_run(mem);
  if (model->use_jacobian == 0) {
    if (const CVLsJacFn own = durvo::rhs_jacobian(model->rhs)) CVodeSetJacFn(mem, own);
  }

  // Initial control interval: switch_index is the index of the next
  // switching time, never beyond the last one; the first interval runs
  // without a stop time.
  const int n_tcon = model->n_tcon;
  int switch_index = -1;
  double interval_start = model->t_0;
  double next_switch_time = model->t_0;
  if (n_tcon > 0 && !std::isnan(model->t_0)) {
    switch_index = 0;
    while (model->t_0 >= model->t_con[switch_index] && switch_index + 1 < n_tcon) {
      interval_start = model->t_con[switch_index];
      ++switch_index;
    }
    next_switch_time = model->t_con[switch_index];
  }

  double reached_time = model->t_0;
  for (int i = first_output; i < model->n_times; ++i) {
    const double tout = model->t_s[i];
    model->tcon_start = interval_start;
    model->tcon_index = switch_index - 1;

    while (switch_index >= 0 && tout >= next_switch_time && switch_index + 1 < n_tcon) {
      flag = CVode(mem, next_switch_time, y.get(), &reached_time, CV_NORMAL);
      if (call_failed(flag, mem, model, earlier_sensitivity_counts)) return 0;
      if (with_sensitivities) {
        // The restart must carry the sensitivities at the switching time:
        // CVODES's history from before the restart does not hold for them.
        flag = CVodeGetSens(mem, &reached_time, yS.get());
        if (call_failed(flag, mem, model, earlier_sensitivity_counts)) return 0;
      }
      // An empty hook slot is no hook: the run goes on from the state reached.
      if (model->y_at_tcon != nullptr) model->y_at_tcon(model, y.get(), next_switch_time);
      // Not tested: the memory is initialised and y exists, so it cannot fail.
      CVodeReInit(mem, next_switch_time, y.get());
      if (with_sensitivities) {
        const SensitivityCounts stretch = current_sensitivity_counts(mem);
        flag = CVodeSensReInit(mem, CV_STAGGERED, yS.get());
        if (call_failed(flag, mem, model, earlier_sensitivity_counts)) return 0;
        add_counts(earlier_sensitivity_counts, stretch);
      }
      ++switch_index;
      // Not tested: right after a restart CVODES leaves its check of the stop
      // time to the next CVode call, which is tested.
      CVodeSetStopTime(mem, model->t_con[switch_index]);
      model->tcon_index = switch_index - 1;
      model->tcon_start = next_switch_time;
      interval_start = next_switch_time;
      next_switch_time = model->t_con[switch_index];
    }

    bool integrated = false;
    if (tout != interval_start) {
      // No step reaches a time that is not finite: once it has stepped, CVODES
      // integrates on to infinity and never returns. The run fails here as on
      // a refused call, without asking.
      if (!std::isfinite(tout) && call_failed(CV_ILL_INPUT, mem, model, earlier_sensitivity_counts))
        return 0;
      // A return at a stop time before tout (the last switching time) is not
      // the state at tout; the stop time is disarmed once reached.
      do {
        flag = CVode(mem, tout, y.get(), &reached_time, CV_NORMAL);
        if (call_failed(flag, mem, model, earlier_sensitivity_counts)) return 0;
      } while (flag == CV_TSTOP_RETURN && reached_time < tout);
      integrated = true;
    }

    for (int s = 0; s < n_states; ++s) model->sim_states[s][i] = y_data[s];

    if (with_sensitivities) {
      // Without a CVode call for this output the integrator stands where the
      // sensitivities in yS were set (the start or the latest restart).
      if (integrated) {
        flag = CVodeGetSens(mem, &reached_time, yS.get());
        if (call_failed(flag, mem, model, earlier_sensitivity_counts)) return 0;
      }
      store_sensitivities(model, yS.get(), n_sens, i);
    }
  }

  record_counters(mem, model, earlier_sensitivity_counts);
  model->stats->flag = flag;
  return 1;
}

}  // namespace

extern "C" {

int set_simulation_stats(void *cvode_mem, DURVO_model *model) {
  DURVO_model_stats *stats = model->stats;
  stats->num_steps = read_counter(CVodeGetNumSteps, cvode_mem);
  stats->num_rhs_evals = read_counter(CVodeGetNumRhsEvals, cvode_mem);
  stats->num_lin_solv_setups = read_counter(CVodeGetNumLinSolvSetups, cvode_mem);
  stats->num_err_test_fails = read_counter(CVodeGetNumErrTestFails, cvode_mem);
  stats->num_nonlin_solv_iters = read_counter(CVodeGetNumNonlinSolvIters, cvode_mem);
  stats->num_nonlin_solv_conv_fails = read_counter(CVodeGetNumNonlinSolvConvFails, cvode_mem);
  if (model->compute_sens == 0) {
    stats->sens_on = 0;
    return 0;
  }
  stats->sens_on = 1;
  stats->sens_num_rhs_evals = read_counter(CVodeGetSensNumRhsEvals, cvode_mem);
  stats->num_rhs_evals_sens = read_counter(CVodeGetNumRhsEvalsSens, cvode_mem);
  stats->sens_num_lin_solv_setups = read_counter(CVodeGetSensNumLinSolvSetups, cvode_mem);
  stats->sens_num_err_test_fails = read_counter(CVodeGetSensNumErrTestFails, cvode_mem);
  stats->sens_num_nonlin_solv_iters = read_counter(CVodeGetSensNumNonlinSolvIters, cvode_mem);
  stats->sens_num_nonlin_solv_conv_fails =
      read_counter(CVodeGetSensNumNonlinSolvConvFails, cvode_mem);
  return 0;
}

int simulate_durvo_model(DURVO_model *model) { return run(model); }

}  // extern "C"
