// A stand-alone record for calling a logic right-hand side directly: only the
// fields the right-hand side reads are set, and the parameter vector and the
// control rows are exact-size heap arrays so that AddressSanitizer catches
// any read past them.
#ifndef DURVO_TESTS_SUPPORT_LOGIC_RHS_FIXTURE_HPP
#define DURVO_TESTS_SUPPORT_LOGIC_RHS_FIXTURE_HPP

#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "durvo/logic.h"

namespace durvo_test {

// One input entry of a species block: code (state index, INPUT_ON or
// INPUT_OFF, stored as a double), threshold k and exponent n.
struct LogicInput {
  double code;
  double k;
  double n;
};

// Appends one species block. The count is given separately so that tests can
// write truncated counts such as 2.9.
inline void append_block(std::vector<double> &vector, double n_inputs_code,
                         const std::vector<LogicInput> &inputs, const std::vector<double> &table,
                         double tau) {
  vector.push_back(n_inputs_code);
  for (const LogicInput &input : inputs) {
    vector.push_back(input.code);
    vector.push_back(input.k);
    vector.push_back(input.n);
  }
  vector.insert(vector.end(), table.begin(), table.end());
  vector.push_back(tau);
}

// Equal bits, except that any two NaNs count as equal: a NaN's sign and
// payload are not part of a result, as the compiler's operand order picks
// which of two NaNs survives an operation.
inline bool same_bits(double a, double b) {
  if (a != a && b != b) return true;
  std::uint64_t bits_a = 0;
  std::uint64_t bits_b = 0;
  std::memcpy(&bits_a, &a, sizeof a);
  std::memcpy(&bits_b, &b, sizeof b);
  return bits_a == bits_b;
}

struct ContextDeleter {
  void operator()(SUNContext context) const { SUNContext_Free(&context); }
};
struct VectorDeleter {
  void operator()(N_Vector vector) const { N_VDestroy(vector); }
};

// A record with n_states states, the given parameter vector and one control
// row per state holding a single interval.
class LogicRhsRecord {
 public:
  LogicRhsRecord(const std::vector<double> &pars, const std::vector<double> &y,
                 const std::vector<double> &control)
      : pars_(pars), control_(control), rows_(control.size()) {
    SUNContext context = nullptr;
    SUNContext_Create(nullptr, &context);
    context_.reset(context);
    const auto n = static_cast<sunindextype>(y.size());
    y_.reset(N_VNew_Serial(n, context_.get()));
    ydot_.reset(N_VNew_Serial(n, context_.get()));
    for (std::size_t s = 0; s < y.size(); ++s) NV_Ith_S(y_.get(), s) = y[s];
    for (std::size_t r = 0; r < control_.size(); ++r) rows_[r] = &control_[r];
    model_.n_states = static_cast<int>(y.size());
    model_.n_pars = static_cast<int>(pars_.size());
    model_.pars = pars_.data();
    model_.n_stimuli = static_cast<int>(control_.size());
    model_.n_tcon = 2;
    model_.u = rows_.data();
  }

  DURVO_model *model() { return &model_; }
  N_Vector y() { return y_.get(); }
  N_Vector ydot() { return ydot_.get(); }
  double derivative(int s) { return NV_Ith_S(ydot_.get(), s); }
  void fill_derivatives(double value) { N_VConst(value, ydot_.get()); }

 private:
  std::vector<double> pars_;
  std::vector<double> control_;
  std::vector<double *> rows_;
  DURVO_model model_{};
  std::unique_ptr<std::remove_pointer_t<SUNContext>, ContextDeleter> context_;
  std::unique_ptr<std::remove_pointer_t<N_Vector>, VectorDeleter> y_;
  std::unique_ptr<std::remove_pointer_t<N_Vector>, VectorDeleter> ydot_;
};

}  // namespace durvo_test

#endif
