// Test layer: a host that loads a built plug-in as MATLAB would, calls its
// mexFunction for a fixed list of input sets through the stand-in runtime,
// and either writes the states it got (--write FILE) or compares them with
// a file written on another platform (--compare FILE, 1e-8). Built natively
// and for 32-bit Windows, where it runs under wine.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "stand_in_runtime.h"

namespace {

using MexEntry = void (*)(int, mxArray *[], int, const mxArray *[]);

// Loads the library at the given path and returns its mexFunction, or null when either the load or
// the lookup fails, which main reports as one error. The module handle is never closed, so the
// returned pointer stays valid until the process ends. On the dlopen branch RTLD_NOW binds
// undefined functions during the load, so an unresolved one shows up here and not in the middle of
// a call.
MexEntry load_plugin(const char *path) {
  void *symbol = nullptr;
#if defined(_WIN32)
  HMODULE module = LoadLibraryA(path);
  if (module == nullptr) return nullptr;
  FARPROC found = GetProcAddress(module, "mexFunction");
  std::memcpy(&symbol, &found, sizeof symbol);
#else
  void *module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return nullptr;
  }
  symbol = dlsym(module, "mexFunction");
#endif
  MexEntry entry = nullptr;
  // The address is copied as bytes because standard C++ does not guarantee a cast between object
  // and function pointers; a null symbol becomes a null entry.
  std::memcpy(&entry, &symbol, sizeof entry);
  return entry;
}

// Uniform doubles in [0, 1) that are the same bits on every platform.
struct Sequence {
  std::uint64_t state;
  double next() {
    // Unsigned overflow wraps modulo 2^64, so the state is identical everywhere.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift keeps the top 53 bits, which a double holds exactly, and the factor is 2^-53, so
    // the largest result is 1 - 2^-53 and 1.0 is never reached.
    return static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0);
  }
  double in(double low, double high) { return low + (high - low) * next(); }
};

// One call of the plug-in. rows runs parallel to matrices, and the column count is the matrix size
// divided by its rows, so an entry added to or removed from one vector needs the same change in
// the other.
struct InputSet {
  const char *name;
  std::vector<std::vector<double>> matrices;  // in prhs order
  std::vector<size_t> rows;
  int nlhs;
};

// Parameters of the generated layout: exponents, thresholds and rates of
// entries 0 to 85 follow the pattern n, k, ..., tau of each state's block.
std::vector<double> draw_pars(Sequence &random) {
  // These counts must agree with the network the plug-in was generated from. They sum to 30
  // inputs, giving 30 * 2 + 26 = 86 entries before the weights; a wrong count would shift the
  // later exponents, thresholds and rates into each other's ranges.
  static const int inputs_per_state[PSEUDO_N_STATES] = {1, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1,
                                                        1, 1, 2, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1};
  std::vector<double> pars;
  for (int s = 0; s < PSEUDO_N_STATES; ++s) {
    for (int m = 0; m < inputs_per_state[s]; ++m) {
      pars.push_back(random.in(1.0, 4.0));  // n
      pars.push_back(random.in(0.2, 0.8));  // k
    }
    pars.push_back(random.in(0.3, 3.0));  // tau
  }
  while (pars.size() < PSEUDO_N_PARS) pars.push_back(random.in(0.0, 1.0));
  return pars;
}

// Builds one input set from a seed. Every draw advances the same sequence (levels, then controls,
// then parameters), so adding or reordering a draw changes the values after it and makes files
// written earlier useless for comparison.
InputSet make_set(const char *name, std::uint64_t seed, std::vector<double> t_s,
                  std::vector<double> t_con, bool slopes) {
  Sequence random{seed};
  InputSet set{name, {}, {}, 2};
  // t_con holds the interval borders, one more than there are control columns: 0, 2.5, 5, 7.5, 10
  // gives four. It must not be empty, or the unsigned subtraction wraps.
  const size_t columns = t_con.size() - 1;
  std::vector<double> y0(PSEUDO_N_STATES);
  for (double &level : y0) level = random.in(0.0, 1.0);
  std::vector<double> u(PSEUDO_N_CONTROLS * columns), u_slope(PSEUDO_N_CONTROLS * columns);
  for (size_t j = 0; j < columns; ++j) {
    for (int r = 0; r < PSEUDO_N_CONTROLS; ++r) {
      // Matrices are stored column by column, so row 3 of column 2 is at 3 + 28 * 2 = 59.
      const size_t at = r + PSEUDO_N_CONTROLS * j;
      // Rows 0 and 1 are the stimuli and the rest are inhibitors. Stimuli start at 0.2 or more and
      // their slopes are not negative, which keeps the base of pow in the right-hand side
      // positive.
      u[at] = r < 2 ? random.in(0.2, 1.0) : random.in(0.0, 0.5);
      u_slope[at] = slopes ? (r < 2 ? random.in(0.0, 0.1) : random.in(-0.05, 0.05)) : 0.0;
    }
  }
  // Other code relies on these positions: input_sets shortens the first and drops the last, and
  // main takes the expected column count from index 2, the output times.
  set.matrices = {draw_pars(random), y0, t_s, t_con, u, u_slope, {1e-10, 1e-12, 1e6}};
  set.rows = {1, PSEUDO_N_STATES, 1, 1, PSEUDO_N_CONTROLS, PSEUDO_N_CONTROLS, 1};
  return set;
}

// Multiplies instead of adding up steps, so rounding errors do not accumulate; the 1e-12 slack
// keeps the last point when it rounds slightly high. 0 to 10 by 0.5 gives 21 times. The step must
// be positive for the loop to end.
std::vector<double> range(double first, double last, double step) {
  std::vector<double> times;
  for (int i = 0; first + i * step <= last + 1e-12; ++i) times.push_back(first + i * step);
  return times;
}

// The order is part of the results file's format, since records carry no names and are matched by
// position.
std::vector<InputSet> input_sets() {
  std::vector<InputSet> sets;
  sets.push_back(make_set("constant controls", 1, range(0.0, 10.0, 1.0), {0.0, 10.0}, false));
  sets.push_back(make_set("four intervals with slopes", 2, range(0.0, 10.0, 0.5),
                          {0.0, 2.5, 5.0, 7.5, 10.0}, true));
  sets.push_back(make_set("outputs between switches", 3, {0.2, 1.0, 3.7, 4.1, 8.9},
                          {0.0, 1.3, 4.1, 9.0}, true));
  InputSet one_output =
      make_set("one output, one result", 4, range(0.0, 6.0, 3.0), {0.0, 3.0, 6.0}, true);
  one_output.nlhs = 1;
  one_output.matrices.pop_back();  // default tolerances
  one_output.rows.pop_back();
  sets.push_back(one_output);
  InputSet refused =
      make_set("refused: 119 parameters", 5, range(0.0, 2.0, 1.0), {0.0, 2.0}, false);
  refused.matrices[0].pop_back();
  sets.push_back(refused);
  return sets;
}

struct Result {
  double status = 0.0;
  size_t rows = 0, cols = 0;
  std::vector<double> states;
};

// Copies the inputs into runtime matrices, calls the entry and copies the outputs out before
// destroying them. A status of -99 means that no second output was created.
Result call_plugin(MexEntry entry, const InputSet &set) {
  std::vector<mxArray *> inputs;
  for (size_t i = 0; i < set.matrices.size(); ++i) {
    const size_t rows = set.rows[i];
    mxArray *matrix = stand_in_create_matrix(rows, set.matrices[i].size() / rows);
    std::memcpy(stand_in_matrix_data(matrix), set.matrices[i].data(),
                set.matrices[i].size() * sizeof(double));
    inputs.push_back(matrix);
  }
  mxArray *outputs[2] = {nullptr, nullptr};
  std::vector<const mxArray *> prhs(inputs.begin(), inputs.end());
  entry(set.nlhs, outputs, static_cast<int>(prhs.size()), prhs.data());
  Result result;
  result.status = outputs[1] != nullptr ? stand_in_matrix_data(outputs[1])[0] : -99.0;
  if (outputs[0] != nullptr) {
    result.rows = stand_in_matrix_rows(outputs[0]);
    result.cols = stand_in_matrix_cols(outputs[0]);
    const double *data = stand_in_matrix_data(outputs[0]);
    result.states.assign(data, data + result.rows * result.cols);
  }
  // With nlhs 1 the second pointer is expected to be null still, so the destroy function has to
  // accept null.
  for (mxArray *output : outputs) stand_in_destroy_matrix(output);
  for (mxArray *input : inputs) stand_in_destroy_matrix(input);
  return result;
}

bool write_results(const char *path, const std::vector<Result> &results) {
  FILE *file = std::fopen(path, "w");
  if (file == nullptr) return false;
  for (const Result &r : results) {
    // Seventeen significant digits bring a double back unchanged when it is read.
    std::fprintf(file, "%.17g %u %u\n", r.status, static_cast<unsigned>(r.rows),
                 static_cast<unsigned>(r.cols));
    for (double value : r.states) std::fprintf(file, "%.17g\n", value);
  }
  // Closing flushes the buffer, so a write that fails only then is still reported.
  return std::fclose(file) == 0;
}

// Reads exactly count records and fails if the file runs short; on failure results may end with a
// partial record.
bool read_results(const char *path, size_t count, std::vector<Result> *results) {
  FILE *file = std::fopen(path, "r");
  if (file == nullptr) return false;
  bool ok = true;
  char text[64];
  for (size_t n = 0; n < count && ok; ++n) {
    Result r;
    unsigned rows = 0, cols = 0;
    ok = std::fscanf(file, "%63s %u %u", text, &rows, &cols) == 3;
    r.status = std::strtod(text, nullptr);
    r.rows = rows;
    r.cols = cols;
    for (size_t i = 0; ok && i < r.rows * r.cols; ++i) {
      ok = std::fscanf(file, "%63s", text) == 1;
      r.states.push_back(std::strtod(text, nullptr));  // strtod reads nan too
    }
    results->push_back(r);
  }
  std::fclose(file);
  return ok;
}

// Returns the number of sets that differ. The tolerance is absolute; status and shape must match
// exactly, and a NaN agrees only with a NaN.
int compare(const std::vector<InputSet> &sets, const std::vector<Result> &got,
            const std::vector<Result> &expected) {
  const double tolerance = 1e-8;
  int failures = 0;
  for (size_t n = 0; n < sets.size(); ++n) {
    const Result &a = got[n], &b = expected[n];
    double largest = 0.0;
    bool same = a.status == b.status && a.rows == b.rows && a.cols == b.cols;
    for (size_t i = 0; same && i < a.states.size(); ++i) {
      if (std::isnan(a.states[i]) || std::isnan(b.states[i])) {
        same = std::isnan(a.states[i]) && std::isnan(b.states[i]);
      } else {
        // Equal infinities subtract to NaN, which fmax ignores, so they agree; opposite ones give
        // infinity and fail the tolerance.
        largest = std::fmax(largest, std::fabs(a.states[i] - b.states[i]));
      }
    }
    same = same && largest <= tolerance;
    std::printf("%s: %s (status %g, %ux%u, largest difference %.3g)\n", sets[n].name,
                same ? "agrees" : "DIFFERS", a.status, static_cast<unsigned>(a.rows),
                static_cast<unsigned>(a.cols), largest);
    if (!same) {
      std::printf("  expected status %g, %ux%u\n", b.status, static_cast<unsigned>(b.rows),
                  static_cast<unsigned>(b.cols));
      ++failures;
    }
  }
  return failures;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4 || (std::strcmp(argv[2], "--write") != 0 && std::strcmp(argv[2], "--compare"))) {
    std::fprintf(stderr, "usage: mex_test_host PLUGIN --write|--compare FILE\n");
    return 2;
  }
  const MexEntry entry = load_plugin(argv[1]);
  if (entry == nullptr) {
    std::fprintf(stderr, "cannot load mexFunction from %s\n", argv[1]);
    return 1;
  }
  const std::vector<InputSet> sets = input_sets();
  std::vector<Result> results;
  for (const InputSet &set : sets) results.push_back(call_plugin(entry, set));

  // Every set but the refused one must have been integrated to the end.
  int failures = 0;
  for (size_t n = 0; n < sets.size(); ++n) {
    // The set's name decides this, so a set that should be rejected must have a name starting with
    // "refused".
    const bool refused = std::strncmp(sets[n].name, "refused", 7) == 0;
    const double want = sets[n].nlhs < 2 ? -99.0 : (refused ? STAND_IN_BAD_INPUT : STAND_IN_OK);
    const size_t want_cols = refused ? 0 : sets[n].matrices[2].size();
    if (results[n].status != want || results[n].cols != want_cols) {
      std::printf("%s: unexpected status %g or %u columns\n", sets[n].name, results[n].status,
                  static_cast<unsigned>(results[n].cols));
      ++failures;
    }
  }

  // Results are written even when a check above failed, but the exit code is then 1.
  if (std::strcmp(argv[2], "--write") == 0) {
    if (!write_results(argv[3], results)) {
      std::fprintf(stderr, "cannot write %s\n", argv[3]);
      return 1;
    }
    return failures == 0 ? 0 : 1;
  }
  std::vector<Result> expected;
  if (!read_results(argv[3], sets.size(), &expected)) {
    std::fprintf(stderr, "cannot read %s\n", argv[3]);
    return 1;
  }
  failures += compare(sets, results, expected);
  return failures == 0 ? 0 : 1;
}
