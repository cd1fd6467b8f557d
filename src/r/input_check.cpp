#include "input_check.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace durvo_r {

namespace {

// The three lists that hold an experiment's elements.
enum class List { model, experiment, options };

// The R type of an element and what of it is read before its rule runs.
enum class Kind {
  count,            // integer vector; its first value, not NA, 0 or more
  integer_setting,  // integer vector; its first value as it is, NA included
  real,             // double vector; its first value as it is
  counted_reals,    // double vector whose length becomes a count of the record
  reals,            // double vector, read up to counts known from other elements
  integers          // integer vector, likewise
};

// An element that has passed the checks of its kind.
struct Value {
  SEXP vector = R_NilValue;
  int length;   // counted_reals
  int integer;  // count, integer_setting
  double real;  // real
};

// What the walk has checked so far: the model's and the options' elements
// (kept from the first experiment) and the current experiment's.
struct Checked {
  ModelInput &model;
  OptionInput &options;
  ExperimentInput &experiment;
  const char *place;  // "experiment 2"
};

// One element: which list holds it, its name, the fixed message when the
// list has none, its kind, what else it must hold against the elements read
// before it (nullptr: nothing), and where the checked value goes.
struct Element {
  List list;
  const char *key;
  const char *missing;
  Kind kind;
  bool (*rule)(Checked &checked, ErrorText &error);
  void (*store)(Checked &checked, const Value &value);
};

bool read_value(Kind kind, SEXP vector, const char *place, const char *key, Value &value,
                ErrorText &error) {
  value.vector = vector;
  const bool integer_kind =
      kind == Kind::count || kind == Kind::integer_setting || kind == Kind::integers;
  if (integer_kind && TYPEOF(vector) != INTSXP)
    return fail(error,
                "%s: \"%s\" must be an integer vector (for example 2L or as.integer()), not %s",
                place, key, type_name(vector));
  if (!integer_kind && TYPEOF(vector) != REALSXP)
    return fail(error, "%s: \"%s\" must be a double vector, not %s", place, key, type_name(vector));
  const R_xlen_t length = Rf_xlength(vector);
  switch (kind) {
    case Kind::count:
    case Kind::integer_setting:
      if (length < 1) return fail(error, "%s: \"%s\" is empty", place, key);
      value.integer = INTEGER_ELT(vector, 0);
      // The integrator reads an NA setting, the most negative int, as it
      // reads any negative limit.
      if (kind == Kind::integer_setting) return true;
      if (value.integer == NA_INTEGER) return fail(error, "%s: \"%s\" is NA", place, key);
      if (value.integer < 0)
        return fail(error, "%s: \"%s\" is %d; it must be 0 or more", place, key, value.integer);
      return true;
    case Kind::real:
      if (length < 1) return fail(error, "%s: \"%s\" is empty", place, key);
      value.real = REAL_ELT(vector, 0);
      return true;
    case Kind::counted_reals:
      if (length > 2147483647)
        return fail(error, "%s: \"%s\" has %lld values, more than a record can hold", place, key,
                    static_cast<long long>(length));
      value.length = static_cast<int>(length);
      return true;
    case Kind::reals:
    case Kind::integers:
      return true;
  }
  return true;
}

bool enough_values(SEXP value, const char *place, const char *key, long long needed,
                   const char *needed_text, ErrorText &error) {
  const long long have = static_cast<long long>(Rf_xlength(value));
  if (have < needed)
    return fail(error, "%s: \"%s\" has %lld value%s, %s = %lld are needed", place, key, have,
                have == 1 ? "" : "s", needed_text, needed);
  return true;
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

// The rules.

// "x" holds complete species blocks for all "n_states" species, and tells
// which control rows the right-hand side will read. REAL would expand a
// compact x (as.double(1:16), say) into a new R vector, and so could raise
// an R error; such an x is walked in a copy instead.
bool parameter_blocks(Checked &checked, ErrorText &error) {
  ModelInput &model = checked.model;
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

bool output_times(Checked &checked, ErrorText &error) {
  if (checked.experiment.n_times < 1)
    return fail(error, "%s: \"t_s\" is empty; at least one output time is needed", checked.place);
  // The record keeps every state at every output time. Like the data table
  // it holds at most INT_MAX values, so that two short vectors (x and t_s)
  // cannot ask for a table of tens of gigabytes.
  const long long state_values =
      static_cast<long long>(checked.model.n_states) * checked.experiment.n_times;
  if (state_values > 2147483647)
    return fail(error, "%s: \"n_states\" * length of \"t_s\" = %lld is more than a record can hold",
                checked.place, state_values);
  return true;
}

// Every control row that the right-hand side reads exists.
bool control_rows(Checked &checked, ErrorText &error) {
  const ModelInput &model = checked.model;
  if (model.n_stimuli > max_control_rows)
    return fail(error, "model: \"n_stimuli\" is %d; at most %d control rows are supported",
                model.n_stimuli, max_control_rows);
  const ControlReads &reads = model.reads;
  if (reads.any && reads.highest_row >= model.n_stimuli) {
    char who[64];
    return fail(error,
                "model: \"n_stimuli\" is %d, but %s reads control row %d of \"u\" (state "
                "index %d)",
                model.n_stimuli, species_reading(reads, who, sizeof who), reads.highest_row + 1,
                reads.highest_row);
  }
  return true;
}

// The first control interval, which the right-hand side reads, exists.
bool control_intervals(Checked &checked, ErrorText &error) {
  const ControlReads &reads = checked.model.reads;
  const int n_tcon = checked.experiment.n_tcon;
  if (reads.any && n_tcon < 2) {
    char who[64];
    return fail(error,
                "%s: \"t_con\" has %d value%s, so \"u\" has no control interval, but %s reads "
                "the first interval of control row %d; at least 2 switching times are needed",
                checked.place, n_tcon, n_tcon == 1 ? "" : "s",
                species_reading(reads, who, sizeof who), reads.highest_row + 1);
  }
  return true;
}

// 1-based state numbers, or too few for the observables, which then come
// from the observables hook.
bool observed_states(Checked &checked, ErrorText &error) {
  ExperimentInput &input = checked.experiment;
  input.observables_by_function = Rf_xlength(input.index_observables) < input.n_observables;
  if (input.observables_by_function) return true;
  for (int o = 0; o < input.n_observables; ++o) {
    // One value at a time: a compact vector such as 1:3 stays compact.
    const int number = INTEGER_ELT(input.index_observables, o);
    if (number == NA_INTEGER)
      return fail(error, "%s: \"index_observables\"[%d] is NA", checked.place, o + 1);
    if (number < 1 || number > checked.model.n_states)
      return fail(error,
                  "%s: \"index_observables\"[%d] is %d; state numbers run from 1 to %d "
                  "(\"n_states\")",
                  checked.place, o + 1, number, checked.model.n_states);
  }
  return true;
}

bool initial_states(Checked &checked, ErrorText &error) {
  const long long have = static_cast<long long>(Rf_xlength(checked.experiment.y0));
  if (have < checked.model.n_states)
    return fail(error, "%s: \"y0\" has %lld value%s, the model has %d states", checked.place, have,
                have == 1 ? "" : "s", checked.model.n_states);
  return true;
}

// "n_stimuli" rows of n_tcon - 1 intervals.
bool control_values(Checked &checked, ErrorText &error) {
  const ExperimentInput &input = checked.experiment;
  const long long intervals = input.n_tcon > 1 ? input.n_tcon - 1 : 0;
  return enough_values(input.u, checked.place, "u", checked.model.n_stimuli * intervals,
                       "n_stimuli * (length of \"t_con\" - 1)", error);
}

// "n_observables" rows of n_times output times.
bool data_values(Checked &checked, ErrorText &error) {
  const ExperimentInput &input = checked.experiment;
  const long long data_points = static_cast<long long>(input.n_observables) * input.n_times;
  if (data_points > 2147483647)
    return fail(error,
                "%s: \"n_observables\" * length of \"t_s\" = %lld is more than a record "
                "can hold",
                checked.place, data_points);
  return enough_values(input.exp_data, checked.place, "exp_data", data_points,
                       "n_observables * length of \"t_s\"", error);
}

// Every element, in the order in which the record is built, so that a
// missing element is reported as construction would meet it; a rule may use
// only the elements above it.
constexpr Element elements[] = {
    {List::model, "n_states", "ERROR", Kind::count, nullptr,
     [](Checked &c, const Value &v) { c.model.n_states = v.integer; }},
    {List::experiment, "n_observables", "ERROR", Kind::count, nullptr,
     [](Checked &c, const Value &v) { c.experiment.n_observables = v.integer; }},
    {List::model, "x", "ERROR", Kind::counted_reals, parameter_blocks,
     [](Checked &c, const Value &v) {
       c.model.x = v.vector;
       c.model.n_pars = v.length;
     }},
    {List::experiment, "t_s", "ERROR", Kind::counted_reals, output_times,
     [](Checked &c, const Value &v) {
       c.experiment.t_s = v.vector;
       c.experiment.n_times = v.length;
     }},
    {List::model, "n_stimuli", "ERROR", Kind::count, control_rows,
     [](Checked &c, const Value &v) { c.model.n_stimuli = v.integer; }},
    {List::experiment, "t_con", "ERROR", Kind::counted_reals, control_intervals,
     [](Checked &c, const Value &v) {
       c.experiment.t_con = v.vector;
       c.experiment.n_tcon = v.length;
     }},
    {List::experiment, "index_observables", "ERROR field index_observables must exist",
     Kind::integers, observed_states,
     [](Checked &c, const Value &v) { c.experiment.index_observables = v.vector; }},
    {List::experiment, "t_0", "ERROR field t_0 must exist in experimental definition", Kind::real,
     nullptr, [](Checked &c, const Value &v) { c.experiment.t_0 = v.real; }},
    {List::experiment, "t_f", "ERROR field t_f must exist in experimental definition", Kind::real,
     nullptr, [](Checked &c, const Value &v) { c.experiment.t_f = v.real; }},
    {List::experiment, "y0", "ERROR field y0 must exist in experimental definition", Kind::reals,
     initial_states, [](Checked &c, const Value &v) { c.experiment.y0 = v.vector; }},
    {List::experiment, "u", "ERROR field u must exist in experimental definition", Kind::reals,
     control_values, [](Checked &c, const Value &v) { c.experiment.u = v.vector; }},
    {List::experiment, "exp_data", "Experimental data  field must exist in experimental definition",
     Kind::reals, data_values,
     [](Checked &c, const Value &v) { c.experiment.exp_data = v.vector; }},
    // The settings go to the integrator as they are; it fails or accepts them.
    {List::options, "rtol", "rtol field must exist in experimental definition", Kind::real, nullptr,
     [](Checked &c, const Value &v) { c.options.rtol = v.real; }},
    {List::options, "atol", "atol field must exist in experimental definition", Kind::real, nullptr,
     [](Checked &c, const Value &v) { c.options.atol = v.real; }},
    {List::options, "max_step_size", "max_step_size field must exist in experimental definition",
     Kind::real, nullptr, [](Checked &c, const Value &v) { c.options.max_step_size = v.real; }},
    {List::options, "max_num_steps", "max_num_steps field must exist in experimental definition",
     Kind::integer_setting, nullptr,
     [](Checked &c, const Value &v) { c.options.max_num_steps = v.integer; }},
    {List::options, "max_error_test_fails",
     "max_error_test_fails field must exist in experimental definition", Kind::integer_setting,
     nullptr, [](Checked &c, const Value &v) { c.options.max_error_test_fails = v.integer; }},
};

// The element called key, or the fixed message of a missing element.
bool find(SEXP list, const char *key, const char *missing, SEXP *value, ErrorText &error) {
  const int position = find_element(list, key);
  if (position < 0) return fail(error, "%s", missing);
  *value = VECTOR_ELT(list, position);
  return true;
}

// One list as the walk meets it.
struct Source {
  SEXP list;
  const char *name;   // as "... must be a named list" names it
  const char *place;  // as the messages of its elements name it
  bool skipped;       // checked with an earlier experiment
  bool list_checked;  // its type tested in this walk
};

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
  char place[48];
  std::snprintf(place, sizeof place, "experiment %lld", static_cast<long long>(exp_num) + 1);
  Source sources[] = {
      {model, "\"model\"", "model", model_input.checked, false},
      {VECTOR_ELT(experiments, exp_num), place, place, false, false},
      {options, "\"options\"", "options", option_input.checked, false},
  };
  Checked checked{model_input, option_input, input, place};
  for (const Element &element : elements) {
    Source &source = sources[static_cast<int>(element.list)];
    if (source.skipped) continue;
    if (!source.list_checked) {
      if (TYPEOF(source.list) != VECSXP)
        return fail(error, "%s must be a named list, not %s", source.name, type_name(source.list));
      source.list_checked = true;
    }
    SEXP vector = R_NilValue;
    Value value{};
    if (!find(source.list, element.key, element.missing, &vector, error)) return false;
    if (!read_value(element.kind, vector, source.place, element.key, value, error)) return false;
    element.store(checked, value);
    if (element.rule != nullptr && !element.rule(checked, error)) return false;
  }
  model_input.checked = true;
  option_input.checked = true;
  return true;
}

bool check_nthreads(SEXP model, int *nthreads, ErrorText &error) {
  SEXP vector = R_NilValue;
  Value value{};
  if (!find(model, "nthreads", "ERROR nthreads must be defined in model", &vector, error))
    return false;
  if (!read_value(Kind::count, vector, "model", "nthreads", value, error)) return false;
  if (value.integer > max_threads)
    return fail(error, "model: \"nthreads\" is %d; at most %d threads are supported", value.integer,
                max_threads);
  *nthreads = value.integer;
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
