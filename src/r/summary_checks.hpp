// Checks shared by the two summaries of a set of simulation results.
#ifndef DURVO_SUMMARY_CHECKS_HPP
#define DURVO_SUMMARY_CHECKS_HPP

#include "r_values.hpp"

namespace durvo_r {

// A count argument: an integer vector whose first value is 0 or more (or at
// least `minimum`).
inline bool read_count(SEXP value, const char *name, int minimum, int *count, ErrorText &error) {
  if (TYPEOF(value) != INTSXP)
    return fail(error, "\"%s\" must be an integer vector (for example 3L), not %s", name,
                type_name(value));
  if (Rf_xlength(value) < 1) return fail(error, "\"%s\" is empty; it must hold a count", name);
  const int first = INTEGER(value)[0];
  if (first == NA_INTEGER) return fail(error, "\"%s\" is NA; it must be a count", name);
  if (first < minimum)
    return fail(error, "\"%s\" is %d; it must be %d or more", name, first, minimum);
  *count = first;
  return true;
}

// sims holds n_sims results, each a list of at least n_exps real vectors of
// at least `values` entries.
inline bool check_results(SEXP sims, int n_sims, int n_exps, long long values,
                          const char *values_text, ErrorText &error) {
  if (TYPEOF(sims) != VECSXP)
    return fail(error, "\"sims\" must be a list, not %s", type_name(sims));
  if (Rf_xlength(sims) < n_sims)
    return fail(error, "\"sims\" holds %lld results, \"n_sims\" is %d",
                static_cast<long long>(Rf_xlength(sims)), n_sims);
  for (int member = 0; member < n_sims; ++member) {
    SEXP result = VECTOR_ELT(sims, member);
    if (TYPEOF(result) != VECSXP)
      return fail(error, "result %d of \"sims\" must be a list of experiments, not %s", member + 1,
                  type_name(result));
    if (Rf_xlength(result) < n_exps)
      return fail(error, "result %d of \"sims\" holds %lld experiments, \"n_exps\" is %d",
                  member + 1, static_cast<long long>(Rf_xlength(result)), n_exps);
    for (int experiment = 0; experiment < n_exps; ++experiment) {
      SEXP matrix = VECTOR_ELT(result, experiment);
      if (TYPEOF(matrix) != REALSXP)
        return fail(error, "experiment %d of result %d of \"sims\" must be a double matrix, not %s",
                    experiment + 1, member + 1, type_name(matrix));
      if (Rf_xlength(matrix) < values)
        return fail(error,
                    "experiment %d of result %d of \"sims\" has %lld values, %s = %lld are needed",
                    experiment + 1, member + 1, static_cast<long long>(Rf_xlength(matrix)),
                    values_text, values);
    }
  }
  return true;
}

// R's matrices are indexed by int counts of elements.
constexpr long long largest_matrix = 2147483647LL;

}  // namespace durvo_r

#endif
