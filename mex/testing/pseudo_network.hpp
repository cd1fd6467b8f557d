// The plug-in's network as a table. mex/generate writes the model's formulas
// from it; the tests evaluate the model from it along a path of their own.
#ifndef DURVO_MEX_TESTING_PSEUDO_NETWORK_HPP
#define DURVO_MEX_TESTING_PSEUDO_NETWORK_HPP

#include <array>

namespace pseudo_network {

struct Input {
  bool from_control;  // source is a stimulus control row, else a state
  int source;
  bool negated;
  int n;  // position of the Hill exponent in pars
  int k;  // position of the Hill threshold in pars
};

struct State {
  int n_inputs;
  Input inputs[2];
  int tau;
  int weights[3];
};

constexpr Input S(int source, int n, int k) { return {false, source, false, n, k}; }
constexpr Input N(int source, int n, int k) { return {false, source, true, n, k}; }
constexpr Input C(int row, int n, int k) { return {true, row, false, n, k}; }
constexpr Input none() { return {false, -1, false, -1, -1}; }

inline constexpr std::array<State, 26> kStates = {{
    {1, {S(3, 0, 1), none()}, 2, {86, -1, -1}},
    {2, {S(3, 3, 4), S(19, 5, 6)}, 7, {87, 88, 89}},
    {1, {S(11, 8, 9), none()}, 10, {90, -1, -1}},
    {1, {S(11, 11, 12), none()}, 13, {91, -1, -1}},
    {2, {S(2, 14, 15), S(19, 16, 17)}, 18, {92, 93, 94}},
    {1, {C(1, 19, 20), none()}, 21, {95, -1, -1}},
    {1, {C(0, 22, 23), none()}, 24, {96, -1, -1}},
    {1, {S(20, 25, 26), none()}, 27, {97, -1, -1}},
    {1, {S(16, 28, 29), none()}, 30, {98, -1, -1}},
    {1, {S(21, 31, 32), none()}, 33, {99, -1, -1}},
    {1, {S(22, 34, 35), none()}, 36, {100, -1, -1}},
    {1, {S(5, 37, 38), none()}, 39, {101, -1, -1}},
    {1, {S(0, 40, 41), none()}, 42, {102, -1, -1}},
    {1, {S(14, 43, 44), none()}, 45, {103, -1, -1}},
    {1, {S(6, 46, 47), none()}, 48, {104, -1, -1}},
    {2, {S(8, 49, 50), N(12, 51, 52)}, 53, {105, 106, 107}},
    {1, {N(15, 54, 55), none()}, 56, {108, -1, -1}},
    {1, {S(18, 57, 58), none()}, 59, {109, -1, -1}},
    {1, {S(4, 60, 61), none()}, 62, {110, -1, -1}},
    {1, {S(10, 63, 64), none()}, 65, {111, -1, -1}},
    {1, {S(9, 66, 67), none()}, 68, {112, -1, -1}},
    {1, {S(10, 69, 70), none()}, 71, {113, -1, -1}},
    {2, {S(6, 72, 73), N(7, 74, 75)}, 76, {114, 115, 116}},
    {1, {S(1, 77, 78), none()}, 79, {117, -1, -1}},
    {1, {N(13, 80, 81), none()}, 82, {118, -1, -1}},
    {1, {S(17, 83, 84), none()}, 85, {119, -1, -1}},
}};

// Truth table of a state in ascending row order (first input most
// significant), given the value of multilinearOr3 over its three weights.
inline std::array<double, 4> truth_table(const State &state, const double *pars, double or_value) {
  if (state.n_inputs == 1) {
    const double w = pars[state.weights[0]];
    if (state.inputs[0].negated) return {w, 0.0, 0.0, 0.0};
    return {0.0, w, 0.0, 0.0};
  }
  const double w1 = pars[state.weights[0]];
  const double w2 = pars[state.weights[1]];
  if (state.inputs[1].negated) return {w2, 0.0, or_value, w1};
  return {0.0, w2, w1, or_value};
}

}  // namespace pseudo_network

#endif
