// The stand-in runtime: what it hands the plug-in's right-hand side, what it
// returns, and which inputs it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "stand_in_runtime.h"

namespace {

// Tallies from checking_rhs for a single run. The runtime gets the callback as a plain function
// pointer, so its findings travel through these globals, which call() resets before each run.
struct SeenRecord {
  int calls = 0;
  int bad_records = 0;
  // Starts below every valid index, so interval 0 already raises it.
  int largest_index = -1;
};
SeenRecord seen;
std::vector<double> seen_t_con;

// Checks every record the runtime hands over, then evaluates the model.
int checking_rhs(realtype t, N_Vector y, N_Vector ydot, void *user_data) {
  const DURVO_model *model = static_cast<const DURVO_model *>(user_data);
  ++seen.calls;
  const int j = model->tcon_index;
  // The range test on j stands before seen_t_con[j] and short-circuits, so a bad index is counted
  // and never used for the lookup. An index names an interval and needs a switching time at each
  // end: four times allow j from 0 to 2. The 1e-9 tolerates a t rounded slightly below the
  // interval's start.
  const bool good = model->n_pars >= PSEUDO_N_PARS && model->n_stimuli >= PSEUDO_N_CONTROLS &&
                    NV_LENGTH_S(y) == PSEUDO_N_STATES && NV_LENGTH_S(ydot) == PSEUDO_N_STATES &&
                    j >= 0 && j + 1 < static_cast<int>(seen_t_con.size()) &&
                    model->tcon_start == seen_t_con[j] && t >= model->tcon_start - 1e-9;
  // Counted rather than asserted, so the integration goes on and the test judges the total
  // afterwards.
  if (!good) ++seen.bad_records;
  if (j > seen.largest_index) seen.largest_index = j;
  return durvoRHS(t, y, ydot, user_data);
}

// The defaults form a valid call, so a test changes only what it is about. Four switching times
// bound three intervals, hence three columns in u and u_slope.
struct Inputs {
  std::vector<double> pars = std::vector<double>(PSEUDO_N_PARS, 0.5);
  std::vector<double> y0 = std::vector<double>(PSEUDO_N_STATES, 0.3);
  std::vector<double> t_s = {0.0, 1.0, 2.5, 4.0};
  std::vector<double> t_con = {0.0, 1.5, 3.0, 4.0};
  size_t u_rows = PSEUDO_N_CONTROLS;
  std::vector<double> u = std::vector<double>(PSEUDO_N_CONTROLS * 3, 0.2);
  std::vector<double> u_slope = std::vector<double>(PSEUDO_N_CONTROLS * 3, 0.01);
  std::vector<double> options = {1e-8, 1e-10};
  // Passed on separately from the arrays: call() always builds seven, and a smaller count hides
  // the last ones.
  int nrhs = 7;
};

struct Outputs {
  // Keeps this value when the runtime creates no status output.
  double status = -99.0;
  size_t rows = 0, cols = 0;
  // Column by column: state s at output i is element s + PSEUDO_N_STATES * i.
  std::vector<double> states;
};

Outputs call(const Inputs &in) {
  std::vector<mxArray *> arrays;
  // Every value into a rows x (size / rows) matrix; sizes that do not
  // divide are what some cases test, so copy only what fits.
  auto add = [&arrays](size_t rows, const std::vector<double> &values) {
    // The division drops a remainder: 7 values in 2 rows give 3 columns, and 6 values are copied.
    // An empty vector gives 0 columns and no copy.
    mxArray *a = stand_in_create_matrix(rows, values.size() / rows);
    const size_t fits = stand_in_matrix_rows(a) * stand_in_matrix_cols(a);
    if (fits > 0) std::memcpy(stand_in_matrix_data(a), values.data(), fits * sizeof(double));
    arrays.push_back(a);
  };
  add(1, in.pars);
  add(1, in.y0);
  add(1, in.t_s);
  add(1, in.t_con);
  add(in.u_rows, in.u);
  add(in.u_rows, in.u_slope);
  add(1, in.options);
  // Both globals must be set before the run, because checking_rhs reads them during it; a refused
  // call then shows 0 calls, not the previous run's count.
  seen = SeenRecord();
  seen_t_con = in.t_con;
  std::vector<const mxArray *> prhs(arrays.begin(), arrays.end());
  mxArray *plhs[2] = {nullptr, nullptr};
  run_mexFunction(2, plhs, in.nrhs, prhs.data(), checking_rhs, durvoRHS_get_OBS,
                  durvoRHS_get_sens_OBS, durvo_Y_at_tcon);
  Outputs out;
  if (plhs[1] != nullptr) out.status = stand_in_matrix_data(plhs[1])[0];
  if (plhs[0] != nullptr) {
    out.rows = stand_in_matrix_rows(plhs[0]);
    out.cols = stand_in_matrix_cols(plhs[0]);
    const double *data = stand_in_matrix_data(plhs[0]);
    // Copied out because the matrix is destroyed below.
    out.states.assign(data, data + out.rows * out.cols);
  }
  for (mxArray *a : plhs) stand_in_destroy_matrix(a);
  for (mxArray *a : arrays) stand_in_destroy_matrix(a);
  return out;
}

TEST(StandInRuntime, IntegratesWithTheCurrentControlIntervalInTheRecord) {
  Inputs in;
  for (int s = 0; s < PSEUDO_N_STATES; ++s) in.y0[s] = 0.01 * (s + 1);
  const Outputs out = call(in);
  EXPECT_EQ(out.status, STAND_IN_OK);
  ASSERT_EQ(out.rows, static_cast<size_t>(PSEUDO_N_STATES));
  ASSERT_EQ(out.cols, in.t_s.size());
  EXPECT_GT(seen.calls, 0);
  EXPECT_EQ(seen.bad_records, 0);
  EXPECT_EQ(seen.largest_index, 2);  // every interval was integrated
  for (int s = 0; s < PSEUDO_N_STATES; ++s) {
    EXPECT_EQ(out.states[s], in.y0[s]) << s;  // output 0 is the start
    for (size_t i = 1; i < in.t_s.size(); ++i) {
      EXPECT_TRUE(std::isfinite(out.states[s + PSEUDO_N_STATES * i]));
    }
  }
  // State 0 at the last output must have moved, which rules out a run that merely repeats the
  // start values.
  EXPECT_NE(out.states[PSEUDO_N_STATES * 3], in.y0[0]);
}

TEST(StandInRuntime, ReportsAFailedIntegration) {
  Inputs in;
  in.options = {1e-8, 1e-10, 1.0};  // one step per output time cannot do
  const Outputs out = call(in);
  EXPECT_EQ(out.status, STAND_IN_FAILED);
  // A failed run still returns a column for every output time.
  ASSERT_EQ(out.cols, in.t_s.size());
  EXPECT_TRUE(std::isnan(out.states[PSEUDO_N_STATES * 3]));  // never reached
}

TEST(StandInRuntime, RefusesInputsItCannotServe) {
  struct Case {
    const char *what;
    void (*spoil)(Inputs &);
  };
  const Case cases[] = {
      {"too few inputs", [](Inputs &in) { in.nrhs = 5; }},
      {"119 parameters", [](Inputs &in) { in.pars.pop_back(); }},
      {"25 initial states", [](Inputs &in) { in.y0.resize(25); }},
      {"no output time", [](Inputs &in) { in.t_s.clear(); }},
      {"output times not ascending", [](Inputs &in) { in.t_s[2] = in.t_s[1]; }},
      {"NaN output time", [](Inputs &in) { in.t_s[1] = std::nan(""); }},
      {"one switching time",
       [](Inputs &in) {
         // One time bounds no interval, so the controls are emptied to match and only the number
         // of switching times is at fault.
         in.t_con = {0.0};
         in.u.clear();
         in.u_slope.clear();
       }},
      {"switching times not ascending", [](Inputs &in) { in.t_con[2] = 1.0; }},
      {"start before the first switching time", [](Inputs &in) { in.t_con[0] = 0.5; }},
      {"output after the last switching time", [](Inputs &in) { in.t_s.back() = 4.5; }},
      {"27 control rows",
       [](Inputs &in) {
         // Both matrices keep three full columns, leaving the row count as the only mismatch.
         in.u_rows = 27;
         in.u.resize(27 * 3);
         in.u_slope.resize(27 * 3);
       }},
      {"controls for two intervals",
       [](Inputs &in) {
         in.u.resize(PSEUDO_N_CONTROLS * 2);
         in.u_slope.resize(PSEUDO_N_CONTROLS * 2);
       }},
      {"one option", [](Inputs &in) { in.options = {1e-8}; }},
      {"zero max_num_steps",
       [](Inputs &in) {
         in.options = {1e-8, 1e-8, 0.0};
       }},
  };
  for (const Case &c : cases) {
    // Built anew for each case, so one case's damage does not carry over to the next.
    Inputs in;
    c.spoil(in);
    const Outputs out = call(in);
    EXPECT_EQ(out.status, STAND_IN_BAD_INPUT) << c.what;
    EXPECT_EQ(out.rows * out.cols, 0u) << c.what;
    // The refusal has to come before the first evaluation of the right-hand side.
    EXPECT_EQ(seen.calls, 0) << c.what;
  }
}

}  // namespace
