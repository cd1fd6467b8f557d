// Level-by-time tables of a set of simulation results: for every experiment
// and species, the mean squared distance of the members' values from each
// level of a grid.
#include <Rinternals.h>

#include "durvo/r_entries.h"
#include "summary_checks.hpp"

namespace {

using durvo_r::ErrorText;

struct ContourShape {
  int n_levels;
  int n_times;
  int n_species;
  int n_sims;
  int n_exps;
};

// Runs before any R allocation. On false, error holds the message and shape may be only partly
// filled, so it must not be used.
bool check_contour_input(SEXP sims, SEXP n_levels, SEXP n_times, SEXP n_species, SEXP n_sims,
                         SEXP n_exps, ContourShape *shape, ErrorText &error) {
  if (!durvo_r::read_count(n_levels, "n_levels", 0, &shape->n_levels, error)) return false;
  if (!durvo_r::read_count(n_times, "n_times", 0, &shape->n_times, error)) return false;
  if (!durvo_r::read_count(n_species, "n_species", 0, &shape->n_species, error)) return false;
  if (!durvo_r::read_count(n_sims, "n_sims", 0, &shape->n_sims, error)) return false;
  if (!durvo_r::read_count(n_exps, "n_exps", 0, &shape->n_exps, error)) return false;
  // Widened before multiplying: 50000 levels by 50000 times is 2500000000, which would overflow an
  // int.
  const long long table = static_cast<long long>(shape->n_levels) * shape->n_times;
  if (table > durvo_r::largest_matrix)
    return durvo_r::fail(error, "\"n_levels\" * \"n_times\" = %lld is more than a matrix can hold",
                         table);
  const long long values = static_cast<long long>(shape->n_species) * shape->n_times;
  return durvo_r::check_results(sims, shape->n_sims, shape->n_exps, values, "n_species * n_times",
                                error);
}

}  // namespace

extern "C" SEXP countour_ts_C(SEXP sims, SEXP n_levels, SEXP n_times, SEXP n_species, SEXP n_sims,
                              SEXP n_exps) {
  ContourShape shape{};
  ErrorText error;
  if (!check_contour_input(sims, n_levels, n_times, n_species, n_sims, n_exps, &shape, error))
    Rf_error("%s", error.text);

  const double levels = static_cast<double>(shape.n_levels);
  const double members = static_cast<double>(shape.n_sims);
  SEXP contours = Rf_protect(Rf_allocVector(VECSXP, shape.n_exps));
  for (int experiment = 0; experiment < shape.n_exps; ++experiment) {
    // Every new object goes into an already protected list at once, so the
    // protections stay at one whatever the counts (R's stack is 50000 deep).
    SEXP species_list = Rf_allocVector(VECSXP, shape.n_species);
    // Stored before the next allocation, since that may run the garbage collector and only objects
    // reachable from contours survive it.
    SET_VECTOR_ELT(contours, experiment, species_list);
    for (int species = 0; species < shape.n_species; ++species) {
      SEXP matrix = Rf_allocMatrix(REALSXP, shape.n_levels, shape.n_times);
      SET_VECTOR_ELT(species_list, species, matrix);
      double *entries = REAL(matrix);
      for (int time = 0; time < shape.n_times; ++time) {
        // Each result holds all times of one species before the next species: with 10 times,
        // species 2 at time 3 (both 0-based) is position 23.
        const R_xlen_t value_position = static_cast<R_xlen_t>(species) * shape.n_times + time;
        for (int level = 0; level < shape.n_levels; ++level) {
          // The grid starts at 0 and its last level is (n_levels - 1) / n_levels / 0.75. Four
          // levels give 0, 1/3, 2/3 and 1; 100 levels reach 1.32. With no levels the loop body
          // never runs, so nothing is divided by zero.
          const double level_value = (static_cast<double>(level) / 0.75) / levels;
          double sum = 0.0;
          for (int member = 0; member < shape.n_sims; ++member) {
            const double value =
                REAL(VECTOR_ELT(VECTOR_ELT(sims, member), experiment))[value_position];
            const double distance = level_value - value;
            sum = distance * distance + sum;
          }
          // R matrices are stored by column, so each time is a column and each level a row. With
          // zero members the sum stays 0.0 and 0.0 / 0.0 makes the entry NaN; a NaN in one
          // member's value also carries through.
          entries[static_cast<R_xlen_t>(time) * shape.n_levels + level] = sum / members;
        }
      }
    }
  }
  // Balances the single protect above; nothing allocates between here and the return.
  Rf_unprotect(1);
  return contours;
}
