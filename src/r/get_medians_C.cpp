// Elementwise medians over a set of simulation results.
#include <Rinternals.h>

#include "durvo/r_entries.h"
#include "quick_select.hpp"
#include "summary_checks.hpp"

namespace {

using durvo_r::ErrorText;

struct MedianShape {
  int n_rows;
  int n_cols;
  int n_sims;
  int n_exps;
};

bool check_median_input(SEXP sims, SEXP n_rows, SEXP n_cols, SEXP n_sims, SEXP n_exps,
                        MedianShape *shape, ErrorText &error) {
  if (!durvo_r::read_count(n_rows, "n_rows", 0, &shape->n_rows, error)) return false;
  if (!durvo_r::read_count(n_cols, "n_cols", 0, &shape->n_cols, error)) return false;
  if (!durvo_r::read_count(n_sims, "n_sims", 1, &shape->n_sims, error)) return false;
  if (!durvo_r::read_count(n_exps, "n_exps", 0, &shape->n_exps, error)) return false;
  const long long values = static_cast<long long>(shape->n_rows) * shape->n_cols;
  if (values > durvo_r::largest_matrix)
    return durvo_r::fail(error, "\"n_rows\" * \"n_cols\" = %lld is more than a matrix can hold",
                         values);
  return durvo_r::check_results(sims, shape->n_sims, shape->n_exps, values, "n_rows * n_cols",
                                error);
}

}  // namespace

extern "C" {

SEXP get_medians_C(SEXP sims, SEXP n_rows, SEXP n_cols, SEXP n_sims, SEXP n_exps) {
  MedianShape shape{};
  ErrorText error;
  if (!check_median_input(sims, n_rows, n_cols, n_sims, n_exps, &shape, error))
    Rf_error("%s", error.text);

  // R_alloc'd memory goes back to R when the call ends, also when an R
  // allocation below fails and jumps out.
  double *buffer =
      reinterpret_cast<double *>(R_alloc(static_cast<size_t>(shape.n_sims), sizeof(double)));
  const int half = shape.n_sims / 2;
  const bool odd = shape.n_sims % 2 == 1;
  SEXP medians = Rf_protect(Rf_allocVector(VECSXP, shape.n_exps));
  for (int experiment = 0; experiment < shape.n_exps; ++experiment) {
    // Stored in the protected list at once, so that one protection per
    // matrix is never held: R's protection stack is only 50000 deep.
    SEXP matrix = Rf_allocMatrix(REALSXP, shape.n_rows, shape.n_cols);
    SET_VECTOR_ELT(medians, experiment, matrix);
    double *entries = REAL(matrix);
    const R_xlen_t n_values = static_cast<R_xlen_t>(shape.n_rows) * shape.n_cols;
    for (R_xlen_t position = 0; position < n_values; ++position) {
      for (int member = 0; member < shape.n_sims; ++member)
        buffer[member] = REAL(VECTOR_ELT(VECTOR_ELT(sims, member), experiment))[position];
      if (odd) {
        entries[position] = quick_select(half, buffer, shape.n_sims);
      } else {
        const double upper = quick_select(half, buffer, shape.n_sims);
        const double lower = quick_select(half - 1, buffer, half);
        entries[position] = (lower + upper) * 0.5;
      }
    }
  }
  Rf_unprotect(1);
  return medians;
}

}  // extern "C"
