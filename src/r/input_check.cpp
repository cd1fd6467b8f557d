#include "input_check.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace durvo_r {

namespace {

// Where an element lives, as the user names it: "model", "options" or
// "experiment 2".
struct Place {
  char text[48];
};

Place experiment_place(int exp_num) {
  Place place;
  std::snprintf(place.text, sizeof place.text, "experiment %d", exp_num + 1);
  return place;
}

const Place model_place = {"model"};
const Place option_place = {"options"};

bool check_list(SEXP list, const char *what, ErrorText &error) {
  if (TYPEOF(list) != VECSXP)
    return fail(error, "%s must be a named list, not %s", what, type_name(list));
  return true;
}

// The element called name, or the fixed message of a missing element.
bool find(SEXP list, const char *name, const char *missing, SEXP *value, ErrorText &error) {
  const int position = find_element(list, name);
  if (position < 0) return fail(error, "%s", missing);
  *value = VECTOR_ELT(list, position);
  return true;
}

bool integer_vector(SEXP value, const Place &place, const char *name, ErrorText &error) {
  if (TYPEOF(value) != INTSXP)
    return fail(error,
                "%s: \"%s\" must be an integer vector (for example 2L or as.integer()), "
                "not %s",
                place.text, name, type_name(value));
  return true;
}

bool double_vector(SEXP value, const Place &place, const char *name, ErrorText &error) {
  if (TYPEOF(value) != REALSXP)
    return fail(error, "%s: \"%s\" must be a double vector, not %s", place.text, name,
                type_name(value));
  return true;
}

// Lengths become int counts of the records.
bool count_length(SEXP value, const Place &place, const char *name, int *length, ErrorText &error) {
  const R_xlen_t count = Rf_xlength(value);
  if (count > 2147483647)
    return fail(error, "%s: \"%s\" has %lld values, more than a record can hold", place.text, name,
                static_cast<long long>(count));
  *length = static_cast<int>(count);
  return true;
}

// Any first value, NA included: the integrator reads NA, the most negative
// int, as it reads any negative limit.
bool integer_setting(SEXP value, const char *name, int *result, ErrorText &error) {
  if (!integer_vector(value, option_place, name, error)) return false;
  if (Rf_xlength(value) < 1) return fail(error, "options: \"%s\" is empty", name);
  *result = INTEGER_ELT(value, 0);
  return true;
}

bool integer_scalar(SEXP value, const Place &place, const char *name, int *result,
                    ErrorText &error) {
  if (!integer_vector(value, place, name, error)) return false;
  if (Rf_xlength(value) < 1) return fail(error, "%s: \"%s\" is empty", place.text, name);
  *result = INTEGER_ELT(value, 0);
  if (*result == NA_INTEGER) return fail(error, "%s: \"%s\" is NA", place.text, name);
  return true;
}

bool count_scalar(SEXP value, const Place &place, const char *name, int *result, ErrorText &error) {
  if (!integer_scalar(value, place, name, result, error)) return false;
  if (*result < 0)
    return fail(error, "%s: \"%s\" is %d; it must be 0 or more", place.text, name, *result);
  return true;
}

bool double_scalar(SEXP value, const Place &place, const char *name, double *result,
                   ErrorText &error) {
  if (!double_vector(value, place, name, error)) return false;
  if (Rf_xlength(value) < 1) return fail(error, "%s: \"%s\" is empty", place.text, name);
  *result = REAL_ELT(value, 0);
  return true;
}

bool enough_values(SEXP value, const Place &place, const char *name, long long needed,
                   const char *needed_text, ErrorText &error) {
  const long long have = static_cast<long long>(Rf_xlength(value));
  if (have < needed)
    return fail(error, "%s: \"%s\" has %lld value%s, %s = %lld are needed", place.text, name, have,
                have == 1 ? "" : "s", needed_text, needed);
  return true;
}

struct FreeMemory {
  void operator()(void *memory) const { std::free(memory); }
};

// The block walk over "x". REAL would expand a compact x (as.double(1:16),
// say) into a new R vector, and so could raise an R error; such an x is
// walked in a copy instead.
bool check_parameters(ModelInput &model, ErrorText &error) {
  const double *values = REAL_OR_NULL(model.x);
  std::unique_ptr<double[], FreeMemory> copy;
  if (values == nullptr) {
    const std::size_t count = model.n_pars > 0 ? static_cast<std::size_t>(model.n_pars) : 1;
    copy.reset(static_cast<double *>(std::malloc(sizeof(double) * count)));
    if (!copy) return fail(error, "model: not enough memory to check \"x\"");
    REAL_GET_REGION(model.x, 0, model.n_pars, copy.get());
    values = copy.get();
  }
  return check_logic_vector(values, model.n_pars, model.n_states, build_rhs_variant(), &model.reads,
                            error.text, sizeof error.text);
}

const char *species_reading(const ControlReads &reads, char *buffer, std::size_t size) {
  if (reads.reading_input >= 0) {
    std::snprintf(buffer, size, "input %d of species %d", reads.reading_input + 1,
                  reads.reading_species + 1);
  } else {
    std::snprintf(buffer, size, "species %d", reads.reading_species + 1);
  }
  return buffer;
}

}  // namespace

bool check_experiments_list(SEXP experiments, ErrorText &error) {
  if (TYPEOF(experiments) != VECSXP)
    return fail(error, "\"experiments\" must be a list of experiments, not %s",
                type_name(experiments));
  if (Rf_xlength(experiments) < 1)
    return fail(error, "\"experiments\" is empty; at least one experiment is needed");
  if (Rf_xlength(experiments) > 2147483647)
    return fail(error, "\"experiments\" holds more experiments than a call can take");
  return true;
}

bool check_experiment(SEXP model, SEXP experiments, SEXP options, int exp_num,
                      ModelInput &model_input, OptionInput &option_input, ExperimentInput &input,
                      ErrorText &error) {
  // The lookups follow the order in which the record is built, so that a
  // missing element is reported as construction would meet it.
  const Place place = experiment_place(exp_num);
  const bool model_checked = model_input.checked;
  if (!model_checked && !check_list(model, "\"model\"", error)) return false;
  SEXP experiment = VECTOR_ELT(experiments, exp_num);
  SEXP value;

  // 1. "n_states"
  if (!model_checked) {
    if (!find(model, "n_states", "ERROR", &value, error)) return false;
    if (!count_scalar(value, model_place, "n_states", &model_input.n_states, error)) return false;
  }
  // 2. "n_observables"
  if (TYPEOF(experiment) != VECSXP)
    return fail(error, "%s must be a named list, not %s", place.text, type_name(experiment));
  if (!find(experiment, "n_observables", "ERROR", &value, error)) return false;
  if (!count_scalar(value, place, "n_observables", &input.n_observables, error)) return false;
  // 3. "x", with the walk over its species blocks
  if (!model_checked) {
    if (!find(model, "x", "ERROR", &model_input.x, error)) return false;
    if (!double_vector(model_input.x, model_place, "x", error)) return false;
    if (!count_length(model_input.x, model_place, "x", &model_input.n_pars, error)) return false;
    if (!check_parameters(model_input, error)) return false;
  }
  // 4. "t_s"
  if (!find(experiment, "t_s", "ERROR", &input.t_s, error)) return false;
  if (!double_vector(input.t_s, place, "t_s", error)) return false;
  if (!count_length(input.t_s, place, "t_s", &input.n_times, error)) return false;
  if (input.n_times < 1)
    return fail(error, "%s: \"t_s\" is empty; at least one output time is needed", place.text);
  // 5. "n_stimuli", and the control rows that the right-hand side reads
  if (!model_checked) {
    if (!find(model, "n_stimuli", "ERROR", &value, error)) return false;
    if (!count_scalar(value, model_place, "n_stimuli", &model_input.n_stimuli, error)) return false;
    if (model_input.n_stimuli > max_control_rows)
      return fail(error, "model: \"n_stimuli\" is %d; at most %d control rows are supported",
                  model_input.n_stimuli, max_control_rows);
    const ControlReads &reads = model_input.reads;
    if (reads.any && reads.highest_row >= model_input.n_stimuli) {
      char who[64];
      return fail(error,
                  "model: \"n_stimuli\" is %d, but %s reads control row %d of \"u\" (state "
                  "index %d)",
                  model_input.n_stimuli, species_reading(reads, who, sizeof who),
                  reads.highest_row + 1, reads.highest_row);
    }
  }
  // 6. "t_con", and the first control interval that the right-hand side reads
  if (!find(experiment, "t_con", "ERROR", &input.t_con, error)) return false;
  if (!double_vector(input.t_con, place, "t_con", error)) return false;
  if (!count_length(input.t_con, place, "t_con", &input.n_tcon, error)) return false;
  if (model_input.reads.any && input.n_tcon < 2) {
    char who[64];
    return fail(error,
                "%s: \"t_con\" has %d value%s, so \"u\" has no control interval, but %s reads "
                "the first interval of control row %d; at least 2 switching times are needed",
                place.text, input.n_tcon, input.n_tcon == 1 ? "" : "s",
                species_reading(model_input.reads, who, sizeof who),
                model_input.reads.highest_row + 1);
  }
  model_input.checked = true;
  // 8. "index_observables": 1-based state numbers, or too few for the
  // observables, which then come from the observables hook.
  if (!find(experiment, "index_observables", "ERROR field index_observables must exist",
            &input.index_observables, error))
    return false;
  if (!integer_vector(input.index_observables, place, "index_observables", error)) return false;
  input.observables_by_function = Rf_xlength(input.index_observables) < input.n_observables;
  if (!input.observables_by_function) {
    for (int o = 0; o < input.n_observables; ++o) {
      // One value at a time: a compact vector such as 1:3 stays compact.
      const int number = INTEGER_ELT(input.index_observables, o);
      if (number == NA_INTEGER)
        return fail(error, "%s: \"index_observables\"[%d] is NA", place.text, o + 1);
      if (number < 1 || number > model_input.n_states)
        return fail(error,
                    "%s: \"index_observables\"[%d] is %d; state numbers run from 1 to %d "
                    "(\"n_states\")",
                    place.text, o + 1, number, model_input.n_states);
    }
  }
  // 10, 11. "t_0", "t_f"
  if (!find(experiment, "t_0", "ERROR field t_0 must exist in experimental definition", &value,
            error))
    return false;
  if (!double_scalar(value, place, "t_0", &input.t_0, error)) return false;
  if (!find(experiment, "t_f", "ERROR field t_f must exist in experimental definition", &value,
            error))
    return false;
  if (!double_scalar(value, place, "t_f", &input.t_f, error)) return false;
  // 13. "y0"
  if (!find(experiment, "y0", "ERROR field y0 must exist in experimental definition", &input.y0,
            error))
    return false;
  if (!double_vector(input.y0, place, "y0", error)) return false;
  if (Rf_xlength(input.y0) < model_input.n_states) {
    const long long have = static_cast<long long>(Rf_xlength(input.y0));
    return fail(error, "%s: \"y0\" has %lld value%s, the model has %d states", place.text, have,
                have == 1 ? "" : "s", model_input.n_states);
  }
  // 15. "u": n_stimuli rows of n_tcon - 1 intervals
  if (!find(experiment, "u", "ERROR field u must exist in experimental definition", &input.u,
            error))
    return false;
  if (!double_vector(input.u, place, "u", error)) return false;
  const long long intervals = input.n_tcon > 1 ? input.n_tcon - 1 : 0;
  if (!enough_values(input.u, place, "u", model_input.n_stimuli * intervals,
                     "n_stimuli * (length of \"t_con\" - 1)", error))
    return false;
  // 16. "exp_data": n_observables rows of n_times output times
  if (!find(experiment, "exp_data",
            "Experimental data  field must exist in experimental definition", &input.exp_data,
            error))
    return false;
  if (!double_vector(input.exp_data, place, "exp_data", error)) return false;
  const long long data_points = static_cast<long long>(input.n_observables) * input.n_times;
  if (data_points > 2147483647)
    return fail(error,
                "%s: \"n_observables\" * length of \"t_s\" = %lld is more than a record "
                "can hold",
                place.text, data_points);
  if (!enough_values(input.exp_data, place, "exp_data", data_points,
                     "n_observables * length of \"t_s\"", error))
    return false;
  // 17 to 21: the options, the same for every experiment; their values go to
  // the integrator as they are, which fails or accepts them
  if (!option_input.checked) {
    if (!check_list(options, "\"options\"", error)) return false;
    if (!find(options, "rtol", "rtol field must exist in experimental definition", &value, error))
      return false;
    if (!double_scalar(value, option_place, "rtol", &option_input.rtol, error)) return false;
    if (!find(options, "atol", "atol field must exist in experimental definition", &value, error))
      return false;
    if (!double_scalar(value, option_place, "atol", &option_input.atol, error)) return false;
    if (!find(options, "max_step_size", "max_step_size field must exist in experimental definition",
              &value, error))
      return false;
    if (!double_scalar(value, option_place, "max_step_size", &option_input.max_step_size, error))
      return false;
    if (!find(options, "max_num_steps", "max_num_steps field must exist in experimental definition",
              &value, error))
      return false;
    if (!integer_setting(value, "max_num_steps", &option_input.max_num_steps, error)) return false;
    if (!find(options, "max_error_test_fails",
              "max_error_test_fails field must exist in experimental definition", &value, error))
      return false;
    if (!integer_setting(value, "max_error_test_fails", &option_input.max_error_test_fails, error))
      return false;
    option_input.checked = true;
  }
  return true;
}

bool check_nthreads(SEXP model, int *nthreads, ErrorText &error) {
  SEXP value;
  if (!find(model, "nthreads", "ERROR nthreads must be defined in model", &value, error))
    return false;
  if (!count_scalar(value, model_place, "nthreads", nthreads, error)) return false;
  if (*nthreads > max_threads)
    return fail(error, "model: \"nthreads\" is %d; at most %d threads are supported", *nthreads,
                max_threads);
  return true;
}

bool check_task(SEXP task, Task *which, ErrorText &error) {
  if (TYPEOF(task) != STRSXP)
    return fail(error, "A valid task must be provided: \"task\" must be a character string, not %s",
                type_name(task));
  if (Rf_xlength(task) < 1)
    return fail(error, "A valid task must be provided: \"task\" is an empty character vector");
  const char *name = R_CHAR(STRING_ELT(task, 0));
  if (std::strcmp(name, "sim_CVODES_ODE") == 0) {
    *which = Task::lsq;
  } else if (std::strcmp(name, "OBS_CVODES_ODE") == 0) {
    *which = Task::observables;
  } else {
    return fail(error, "A valid task must be provided");
  }
  return true;
}

}  // namespace durvo_r
