// Coordinate search with step doubling and halving, extrapolating along the
// accumulated move after every successful probe. The order of the floating
// point operations below fixes the sequence of evaluated points; keep it.
#include "durvo/dhc.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Value that f_trial holds while no evaluated trial point is pending. Whether
// a trial is pending is tracked by its own flag, so a start value above this
// (+inf, or DBL_MAX from a failing least-squares start) still searches.
constexpr double NO_PENDING_TRIAL = 1e308;

// Every "is it better" test asks for a strictly smaller value, so NaN and
// equal values never improve.
inline bool improves(double candidate, double reference) { return candidate < reference; }

void copy_point(int n_vars, const double *from, double *to) {
  for (int i = 0; i < n_vars; ++i) to[i] = from[i];
}

}  // namespace

extern "C" double dhc(int n_vars, double *x_best, double *accumulated_move,
                      double *extrapolation_move, double *trial_point, dhc_objective_fn objective,
                      double initial_step, double min_step) {
  // The cursor advances modulo n_vars: without variables there is nothing to
  // search or evaluate.
  if (n_vars < 1) return std::numeric_limits<double>::quiet_NaN();

  for (int i = 0; i < n_vars; ++i) {
    extrapolation_move[i] = 0.0;
    accumulated_move[i] = 0.0;
  }
  double step = -initial_step;
  int cursor = -1;
  double f_best = objective(n_vars, x_best);

  // A minimum step that is not positive never ends the passes; a negative
  // first step would probe at cursor -1; an infinite one turns every probe
  // into inf - inf. None of them can search.
  const bool step_usable = initial_step >= 0.0 && initial_step <= DBL_MAX;
  if (!(min_step > 0.0) || !step_usable) return f_best;

  double f_trial = NO_PENDING_TRIAL;
  bool trial_pending = false;
  bool last_move_extrapolated = true;
  // 64-bit so that 2 * n_vars cannot overflow.
  const std::int64_t all_axes = 2 * static_cast<std::int64_t>(n_vars);

  for (;;) {
    // An infinite step (the doubling overflowed on an objective without a
    // lower bound) would probe at inf - inf for ever.
    if (!(min_step <= std::fabs(step)) || std::isinf(step)) return f_best;
    const std::int64_t probe_limit = std::fabs(step) < 2.0 * min_step ? all_axes : 2;

    std::int64_t probe_count = 0;
    double direction = step;
    if (!trial_pending || !improves(f_trial, f_best)) {
      copy_point(n_vars, x_best, trial_point);
      for (;;) {
        direction = -step;
        if (direction > 0.0) cursor = (cursor + 1) % n_vars;
        trial_point[cursor] = trial_point[cursor] - step;
        ++probe_count;
        f_trial = objective(n_vars, trial_point);
        if (improves(f_trial, f_best) || probe_count >= probe_limit) break;
        step = direction;
        trial_point[cursor] = trial_point[cursor] - step;
      }
      last_move_extrapolated = false;
      if (!improves(f_trial, f_best)) {
        // The last probe stays applied in trial_point.
        step = 0.5 * direction;
        f_trial = NO_PENDING_TRIAL;
        trial_pending = false;
        continue;
      }
    }

    copy_point(n_vars, trial_point, x_best);
    if (probe_count >= 1) {
      for (int i = 0; i < n_vars; ++i) trial_point[i] = trial_point[i] + accumulated_move[i];
      trial_point[cursor] = direction + trial_point[cursor];
      const double f_ext = objective(n_vars, trial_point);
      if (improves(f_ext, f_trial)) {
        copy_point(n_vars, trial_point, x_best);
        f_best = f_ext;
        accumulated_move[cursor] = direction + accumulated_move[cursor];
        for (int i = 0; i < n_vars; ++i) extrapolation_move[i] = 2.0 * accumulated_move[i];
        for (int i = 0; i < n_vars; ++i) trial_point[i] = trial_point[i] + extrapolation_move[i];
        f_trial = objective(n_vars, trial_point);
        double sum_of_squares = 0.0;
        for (int i = 0; i < n_vars; ++i) {
          sum_of_squares += extrapolation_move[i] * extrapolation_move[i];
        }
        step = std::sqrt(sum_of_squares);
        last_move_extrapolated = true;
      } else {
        for (int i = 0; i < n_vars; ++i) {
          accumulated_move[i] = 0.0;
          trial_point[i] = x_best[i];
        }
        f_best = f_trial;
        accumulated_move[cursor] = direction;
        step = 2.0 * direction;
        trial_point[cursor] = step + trial_point[cursor];
        f_trial = objective(n_vars, trial_point);
      }
    } else {
      if (last_move_extrapolated) {
        for (int i = 0; i < n_vars; ++i) {
          accumulated_move[i] = accumulated_move[i] + extrapolation_move[i];
          extrapolation_move[i] = 2.0 * extrapolation_move[i];
          trial_point[i] = extrapolation_move[i] + trial_point[i];
        }
      } else {
        accumulated_move[cursor] = accumulated_move[cursor] + step;
        trial_point[cursor] = trial_point[cursor] + 2.0 * step;
      }
      f_best = f_trial;
      step = 2.0 * step;
      f_trial = objective(n_vars, trial_point);
    }
    trial_pending = true;
  }
}
