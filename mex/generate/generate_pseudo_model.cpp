// Writes the plug-in's right-hand side (mex/pseudo_model.cpp) to standard
// output from the network table, one statement per line; clang-format lays
// the lines out. The table must follow the parameter layout the file's
// header describes; anything else is refused, so the header stays true.
#include <cstdio>
#include <string>

#include "pseudo_model.h"
#include "pseudo_network.hpp"

namespace {

using pseudo_network::Input;
using pseudo_network::kStates;
using pseudo_network::State;

std::string par(int index) { return "p[" + std::to_string(index) + "]"; }

int stimulus_count() {
  int rows = 0;
  for (const State &state : kStates) {
    for (int m = 0; m < state.n_inputs; ++m) {
      const Input &in = state.inputs[m];
      if (in.from_control && in.source + 1 > rows) rows = in.source + 1;
    }
  }
  return rows;
}

// Entries 0 to last rate: per state the exponent and threshold of each
// input, then the rate; then the weights, one or three per state. Returns an
// empty string when the table follows it, else what is wrong.
std::string layout_error(int n_stimuli) {
  const int n_states = static_cast<int>(kStates.size());
  int next = 0;
  for (int i = 0; i < n_states; ++i) {
    const State &state = kStates[i];
    const std::string where = "state " + std::to_string(i) + ": ";
    if (state.n_inputs < 1 || state.n_inputs > 2) return where + "needs one or two inputs";
    for (int m = 0; m < state.n_inputs; ++m) {
      const Input &in = state.inputs[m];
      if (in.n != next || in.k != next + 1) return where + "exponent and threshold out of place";
      if (in.source < 0 || in.source >= (in.from_control ? n_stimuli : n_states)) {
        return where + "input source out of range";
      }
      next += 2;
    }
    if (state.tau != next++) return where + "rate out of place";
  }
  for (int i = 0; i < n_states; ++i) {
    const State &state = kStates[i];
    const int n_weights = state.n_inputs == 1 ? 1 : 3;
    for (int w = 0; w < n_weights; ++w) {
      if (state.weights[w] != next++) {
        return "state " + std::to_string(i) + ": weights out of place";
      }
    }
  }
  if (n_states != PSEUDO_N_STATES) return "state count differs from PSEUDO_N_STATES";
  if (next != PSEUDO_N_PARS) return "parameter count differs from PSEUDO_N_PARS";
  if (n_stimuli + n_states != PSEUDO_N_CONTROLS) {
    return "control row count differs from PSEUDO_N_CONTROLS";
  }
  return "";
}

std::string activation_name(int state, int input) {
  return "h" + std::to_string(state) + "_" + std::to_string(input + 1);
}

// Truth-table entry of a row: with no input present the target is 0, with
// the first (or only) input alone w1 (w), with the second alone w2, with both
// the OR of the three weights. A negated input is present where its bit is 0.
std::string table_entry(const State &state, int row) {
  bool present[2] = {false, false};
  for (int m = 0; m < state.n_inputs; ++m) {
    const bool bit = (row >> (state.n_inputs - 1 - m)) & 1;
    present[m] = bit != state.inputs[m].negated;
  }
  if (present[0] && present[1]) {
    return "multilinearOr3(" + par(state.weights[0]) + ", " + par(state.weights[1]) + ", " +
           par(state.weights[2]) + ")";
  }
  if (present[0]) return par(state.weights[0]);
  if (present[1]) return par(state.weights[1]);
  return "0.0";
}

// Rows in ascending order, first input most significant; each row's entry
// is the first factor of its product. The rows are summed left to right from
// row 0, ((r0 + r1) + r2) + r3, the outermost sum without parentheses.
std::string target(int i, const State &state) {
  std::string sum;
  for (int row = 0; row < (1 << state.n_inputs); ++row) {
    std::string term = table_entry(state, row);
    for (int m = 0; m < state.n_inputs; ++m) {
      const std::string h = activation_name(i, m);
      const bool bit = (row >> (state.n_inputs - 1 - m)) & 1;
      term = "(" + term + " * " + (bit ? h : "(1.0 - " + h + ")") + ")";
    }
    if (row == 0) {
      sum = term;
    } else {
      sum = (row == 1 ? sum : "(" + sum + ")") + " + " + term;
    }
  }
  return sum;
}

void write_state(int i, const State &state, int n_stimuli) {
  const std::string s = std::to_string(i);
  std::printf("\n  /* state %d */\n", i);
  for (int m = 0; m < state.n_inputs; ++m) {
    const Input &in = state.inputs[m];
    const std::string x =
        in.from_control ? "c" + std::to_string(in.source) : "y[" + std::to_string(in.source) + "]";
    const std::string n = par(in.n);
    const std::string k = par(in.k);
    std::printf(
        "  const double %s = (pow(%s, %s) + 1.0) * (pow(%s, %s) / (pow(%s, %s) + pow(%s, %s)));\n",
        activation_name(i, m).c_str(), k.c_str(), n.c_str(), x.c_str(), n.c_str(), x.c_str(),
        n.c_str(), k.c_str(), n.c_str());
  }
  std::printf("  const double b%s = %s;\n", s.c_str(), target(i, state).c_str());
  const int row = i + n_stimuli;
  std::printf("  const double f%s = (1.0 - u[%d][j]) + ((t - t_start) * u_slope[%d][j]);\n",
              s.c_str(), row, row);
  std::printf("  ydot[%s] = ((b%s - y[%s]) * %s) * f%s;\n", s.c_str(), s.c_str(), s.c_str(),
              par(state.tau).c_str(), s.c_str());
}

const char kMultilinearOr3[] =
    R"(/* Multilinear interpolation of the three-input OR table, a the most
 * significant input; rows 000 to 111 in ascending order. */
extern "C" double multilinearOr3(double a, double b, double c) {
  const double row_000 = (((1.0 - a) * 0.0) * (1.0 - b)) * (1.0 - c);
  const double row_001 = ((1.0 - a) * (1.0 - b)) * c;
  const double row_010 = ((1.0 - a) * b) * (1.0 - c);
  const double row_011 = ((1.0 - a) * b) * c;
  const double row_100 = (a * (1.0 - b)) * (1.0 - c);
  const double row_101 = (a * (1.0 - b)) * c;
  const double row_110 = (a * b) * (1.0 - c);
  const double row_111 = (a * b) * c;
  return ((((((row_000 + row_001) + row_010) + row_011) + row_100) + row_101) + row_110) + row_111;
}
)";

const char kPreamble[] = R"(
extern "C" int durvoRHS(realtype t, N_Vector y_vector, N_Vector ydot_vector, void *user_data) {
  const DURVO_model *model = static_cast<const DURVO_model *>(user_data);
  const double *p = model->pars;
  double *const *u = model->u;
  double *const *u_slope = model->u_slope;
  const double t_start = model->tcon_start;
  const int j = model->tcon_index;
  const double *y = NV_DATA_S(y_vector);
  double *ydot = NV_DATA_S(ydot_vector);
  /* Before the first switching time, or without switching times, no control
   * column is in force; fail the integration rather than read before the
   * rows. */
  if (j < 0) return -1;

  /* stimuli */
)";

}  // namespace

int main() {
  const int n_stimuli = stimulus_count();
  const std::string error = layout_error(n_stimuli);
  if (!error.empty()) {
    std::fprintf(stderr, "generate_pseudo_model: %s\n", error.c_str());
    return 1;
  }
  const int n_states = static_cast<int>(kStates.size());
  const int last_rate = kStates[n_states - 1].tau;

  std::printf(
      "/* Generated model: %d states, %d parameters, %d control rows. Written by\n"
      " * mex/generate/generate_pseudo_model.cpp from the network table in\n"
      " * mex/testing/pseudo_network.hpp and laid out by clang-format; the test\n"
      " * mex_pseudo_model_generated fails when this file differs from that output.\n"
      " * Change the table or the generator, then rewrite this file with\n"
      " * `cmake --build build --target regenerate_pseudo_model`.\n"
      " *\n"
      " * One formula per state. In ydot[i], y[i] is the state's own level; the\n"
      " * activations read the levels of its input states or of the stimulus rows\n"
      " * (c0 for row 0, and so on). pars holds per state the exponent and\n"
      " * threshold of each input and then the rate (entries 0 to %d), followed by\n"
      " * the truth-table weights (entries %d to %d). The first %d control rows are\n"
      " * stimuli, row i + %d is the inhibitor of state i; all are read in the\n"
      " * column of the control interval being integrated.\n"
      " *\n"
      " * Every expression is written in its evaluation order, including the\n"
      " * products with truth-table zeros, so that NaN and infinity travel into\n"
      " * ydot as the formulas say. Do not simplify. */\n"
      "#include \"pseudo_model.h\"\n"
      "\n"
      "#include <math.h>\n"
      "\n",
      n_states, PSEUDO_N_PARS, n_stimuli + n_states, last_rate, last_rate + 1, PSEUDO_N_PARS - 1,
      n_stimuli, n_stimuli);
  std::fputs(kMultilinearOr3, stdout);
  std::fputs(kPreamble, stdout);
  for (int r = 0; r < n_stimuli; ++r) {
    std::printf("  const double c%d = ((t - t_start) * u_slope[%d][j]) + u[%d][j];\n", r, r, r);
  }
  for (int i = 0; i < n_states; ++i) write_state(i, kStates[i], n_stimuli);
  std::printf("\n  return 0;\n}\n");
  return std::ferror(stdout) ? 1 : 0;
}
