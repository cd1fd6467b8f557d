// The counts a record derives from its arguments. They are formed in 64 bits:
// a record whose derived counts do not fit the int fields and int indices
// they live in cannot be had.
#ifndef DURVO_SRC_CORE_RECORD_COUNTS_HPP
#define DURVO_SRC_CORE_RECORD_COUNTS_HPP

#include <climits>

namespace durvo {

// n_sens, an int field, and the length CVODES's int index list takes.
inline long long sensitivity_count(int n_opt_pars, int n_opt_ics) {
  return static_cast<long long>(n_opt_pars) + n_opt_ics;
}

// The length of pars: the model's parameters, then one spare entry per
// optimised initial condition, whose int index n_pars + q names it in the
// index list.
inline long long parameter_count(int n_pars, int n_opt_ics) {
  return static_cast<long long>(n_pars) + n_opt_ics;
}

inline bool fits_int(long long value) { return value >= INT_MIN && value <= INT_MAX; }

inline bool derived_counts_fit(int n_pars, int n_opt_pars, int n_opt_ics) {
  return fits_int(sensitivity_count(n_opt_pars, n_opt_ics)) &&
         fits_int(parameter_count(n_pars, n_opt_ics));
}

}  // namespace durvo

#endif
