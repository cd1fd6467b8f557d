// Stored answers of the integration driver: what a run leaves in the record
// (states, sensitivities, observables, flag and every counter) for runs that
// succeed, restart, fail part-way or fail in the set-up, compared bit for bit
// (any NaN matching any NaN) with values recorded as exact hexadecimal
// doubles. A change meant to keep results must keep these; a failure prints
// the values the code gives now.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core_models.hpp"

namespace {

using core_test::make_model;
using core_test::ModelPtr;
using core_test::Sizes;

// y_s' = -pars[s] * y_s + pars[2] * t: decay with a common drive.
int driven_decay_rhs(double t, N_Vector y, N_Vector ydot, void *user_data) {
  const DURVO_model *model = static_cast<const DURVO_model *>(user_data);
  const double *state = N_VGetArrayPointer(y);
  double *derivative = N_VGetArrayPointer(ydot);
  for (int s = 0; s < model->n_states; ++s)
    derivative[s] = -model->pars[s] * state[s] + model->pars[2] * t;
  return 0;
}

// Adds 0.25 to state 1 at every switching time.
void bump_hook(DURVO_model *, N_Vector y, double) { NV_Ith_S(y, 1) += 0.25; }

// Two states, parameters 0.7, 0.3 and a drive of 0.1, output times 0 .. 6;
// the sensitivity parameters are pars[0], pars[2] and the initial value of
// state 1.
ModelPtr driven_model(const std::vector<double> &t_con, int compute_sens) {
  Sizes sizes;
  sizes.n_states = 2;
  sizes.n_observables = 2;
  sizes.n_pars = 3;
  sizes.n_opt_pars = 2;
  sizes.n_opt_ics = 1;
  sizes.n_times = 7;
  sizes.n_tcon = static_cast<int>(t_con.size());
  ModelPtr model = make_model(sizes);
  model->pars[0] = 0.7;
  model->pars[1] = 0.3;
  model->pars[2] = 0.1;
  model->y0[0] = 2.0;
  model->y0[1] = 1.5;
  model->index_opt_pars[0] = 0;
  model->index_opt_pars[1] = 2;
  model->index_opt_ics[0] = 1;
  model->index_observables[0] = 1;
  model->obs_scale[1] = 3.0;
  core_test::set_switching_times(model.get(), t_con);
  model->rhs = driven_decay_rhs;
  model->y_at_tcon = bump_hook;
  model->compute_sens = compute_sens;
  return model;
}

struct StoredRun {
  const char *name;
  ModelPtr (*make)();
  const std::vector<double> &answer;  // see outcome()
};

// Everything the run wrote, in a fixed order: result, flag, sens_on, the
// twelve counters, tcon_index and tcon_start, then sim_states,
// sim_observables and (with sensitivities) sens_states, row by row.
std::vector<double> outcome(DURVO_model *model) {
  std::vector<double> values;
  values.push_back(simulate_DURVO_model_observables(model, model->compute_sens));
  const DURVO_model_stats &stats = *model->stats;
  values.push_back(stats.flag);
  values.push_back(stats.sens_on);
  for (long counter : {stats.num_steps, stats.num_rhs_evals, stats.num_lin_solv_setups,
                       stats.num_nonlin_solv_iters, stats.num_nonlin_solv_conv_fails,
                       stats.num_err_test_fails, stats.sens_num_rhs_evals, stats.num_rhs_evals_sens,
                       stats.sens_num_lin_solv_setups, stats.sens_num_nonlin_solv_iters,
                       stats.sens_num_nonlin_solv_conv_fails, stats.sens_num_err_test_fails})
    values.push_back(static_cast<double>(counter));
  values.push_back(model->tcon_index);
  values.push_back(model->tcon_start);
  for (int s = 0; s < model->n_states; ++s)
    for (int i = 0; i < model->n_times; ++i) values.push_back(model->sim_states[s][i]);
  for (int o = 0; o < model->n_observables; ++o)
    for (int i = 0; i < model->n_times; ++i) values.push_back(model->sim_observables[o][i]);
  if (model->compute_sens != 0)
    for (int s = 0; s < model->n_states; ++s)
      for (int p = 0; p < model->n_sens; ++p)
        for (int i = 0; i < model->n_times; ++i) values.push_back(model->sens_states[s][p][i]);
  return values;
}

std::string hexadecimal(const std::vector<double> &values) {
  std::string text;
  char buffer[40];
  for (double value : values) {
    std::snprintf(buffer, sizeof buffer, "%a,\n", value);
    text += buffer;
  }
  return text;
}

// The same bits (so +0 and -0 differ), except that any NaN matches any NaN:
// a NaN's sign and payload are not part of a result, as the compiler's
// operand order picks which of two NaNs survives an operation.
bool same_result(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  std::uint64_t bits_a = 0;
  std::uint64_t bits_b = 0;
  std::memcpy(&bits_a, &a, sizeof a);
  std::memcpy(&bits_b, &b, sizeof b);
  return bits_a == bits_b;
}

// Counters that are not written keep what the record held: start them known.
ModelPtr prepared(ModelPtr model) {
  DURVO_model_stats &stats = *model->stats;
  for (long *counter : {&stats.sens_num_rhs_evals, &stats.num_rhs_evals_sens,
                        &stats.sens_num_lin_solv_setups, &stats.sens_num_nonlin_solv_iters,
                        &stats.sens_num_nonlin_solv_conv_fails, &stats.sens_num_err_test_fails})
    *counter = -7;
  return model;
}

// Recorded from the driver as it stood when these runs were stored.
// clang-format off
const std::vector<double> restarts = {
    0x1p+0, 0x0p+0, 0x0p+0, 0x1.9p+4,
    0x1.4p+5, 0x1.2p+3, 0x1.28p+5, 0x0p+0,
    0x1p+1, -0x1.cp+2, -0x1.cp+2, -0x1.cp+2,
    -0x1.cp+2, -0x1.cp+2, -0x1.cp+2, 0x1p+1,
    0x1p+2, 0x1p+1, 0x1.08856bf5121c1p+0, 0x1.40134681db9ep-1,
    0x1.fa42ddf1c494fp-2, 0x1.00b475cbd11bcp-1, 0x1.274d4146dd1aap-1, 0x1.5f492822e7d63p-1,
    0x1.8p+0, 0x1.2815b1bf9d88p+0, 0x1.3d12824fcba6ep+0, 0x1.22bcc0f7d2371p+0,
    0x1.65583853cdee7p+0, 0x1.6cce29f94151p+0, 0x1.8872db0ddd8b8p+0, 0x1.8p+0,
    0x1.2815b1bf9d88p+0, 0x1.3d12824fcba6ep+0, 0x1.22bcc0f7d2371p+0, 0x1.65583853cdee7p+0,
    0x1.6cce29f94151p+0, 0x1.8872db0ddd8b8p+0, 0x1.2p+2, 0x1.bc208a9f6c4cp+1,
    0x1.db9bc377b17a5p+1, 0x1.b41b2173bb52ap+1, 0x1.0c022a3eda72dp+2, 0x1.119a9f7af0fccp+2,
    0x1.2656244a6628ap+2,
};

const std::vector<double> restarts_with_sensitivities = {
    0x1p+0, 0x0p+0, 0x1p+0, 0x1.9p+4,
    0x1.08p+6, 0x1.4p+3, 0x1.3p+5, 0x0p+0,
    0x1p+1, 0x1.cbp+8, 0x1.cbp+9, 0x0p+0,
    0x1.2ap+7, 0x0p+0, 0x0p+0, 0x1p+1,
    0x1p+2, 0x1p+1, 0x1.08856bf5121c1p+0, 0x1.4014520786471p-1,
    0x1.fa4241d688a97p-2, 0x1.00b3dce1fc998p-1, 0x1.274d002b6085fp-1, 0x1.5f4965b6e8ef1p-1,
    0x1.8p+0, 0x1.6815b1bf9d88p+0, 0x1.2c7c20e99f868p+0, 0x1.4d88c76e663dp+0,
    0x1.850c98f45ff3bp+0, 0x1.844af0444e241p+0, 0x1.99d946e2b91c1p+0, 0x1.8p+0,
    0x1.6815b1bf9d88p+0, 0x1.2c7c20e99f868p+0, 0x1.4d88c76e663dp+0, 0x1.850c98f45ff3bp+0,
    0x1.844af0444e241p+0, 0x1.99d946e2b91c1p+0, 0x1.2p+2, 0x1.0e10454fb626p+2,
    0x1.c2ba315e6f49cp+1, 0x1.f44d2b25995b8p+1, 0x1.23c972b747f6cp+2, 0x1.233834333a9b1p+2,
    0x1.3362f52a0ad51p+2, 0x0p+0, -0x1.014d01ceeca95p+0, -0x1.0e4eec8c2d714p+0,
    -0x1.d20f13d6534fap-1, -0x1.9c12dc21043e6p-1, -0x1.934f9ea733927p-1, -0x1.b26932665dd94p-1,
    0x0p+0, 0x1.9ad1b5c48e9e6p-2, 0x1.51d084ca9729bp+0, 0x1.3f55e410888fbp+1,
    0x1.e616ac04dc863p+1, 0x1.4a79813465884p+2, 0x1.a3eadd8cd82b4p+2, 0x0p+0,
    0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0,
    0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0,
    0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0,
    0x0p+0, 0x0p+0, 0x1.d06bd1819b701p-2, 0x1.a749859cbe99fp+0,
    0x1.b402b88b497a3p+1, 0x1.6467a38358cb5p+2, 0x1.011ced804dd48p+3, 0x1.5737a1ef4ab86p+3,
    0x1p+0, 0x1.7b4c8825ce5a9p-1, 0x1.18fddfbae9567p-1, 0x1.a053e10814c6p-2,
    0x1.346c479e66b61p-2, 0x1.c8f88b34fe619p-3, 0x1.52881f9f64bafp-3,
};

const std::vector<double> failure_part_way = {
    0x0p+0, -0x1p+0, 0x1p+0, 0x1.8p+3,
    0x1.08p+5, 0x1.8p+2, 0x1.2p+4, 0x0p+0,
    0x1p+0, 0x1.f8p+5, 0x1.f8p+6, 0x0p+0,
    0x1.4p+4, 0x0p+0, 0x0p+0, 0x0p+0,
    0x0p+0, 0x1p+1, NAN, NAN,
    NAN, NAN, NAN, NAN,
    0x1.8p+0, NAN, NAN, NAN,
    NAN, NAN, NAN, 0x1.8p+0,
    NAN, NAN, NAN, NAN,
    NAN, NAN, 0x1.2p+2, NAN,
    NAN, NAN, NAN, NAN,
    NAN, 0x0p+0, NAN, NAN,
    NAN, NAN, NAN, NAN,
    0x0p+0, NAN, NAN, NAN,
    NAN, NAN, NAN, 0x0p+0,
    NAN, NAN, NAN, NAN,
    NAN, NAN, 0x0p+0, NAN,
    NAN, NAN, NAN, NAN,
    NAN, 0x0p+0, NAN, NAN,
    NAN, NAN, NAN, NAN,
    0x1p+0, NAN, NAN, NAN,
    NAN, NAN, NAN,
};

const std::vector<double> refused_tolerance = {
    0x0p+0, -0x1.6p+4, 0x0p+0, 0x0p+0,
    0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0,
    0x0p+0, -0x1.cp+2, -0x1.cp+2, -0x1.cp+2,
    -0x1.cp+2, -0x1.cp+2, -0x1.cp+2, 0x0p+0,
    0x0p+0, 0x1p+1, NAN, NAN,
    NAN, NAN, NAN, NAN,
    0x1.8p+0, NAN, NAN, NAN,
    NAN, NAN, NAN, 0x1.8p+0,
    NAN, NAN, NAN, NAN,
    NAN, NAN, 0x1.2p+2, NAN,
    NAN, NAN, NAN, NAN,
    NAN,
};
// clang-format on

const StoredRun stored_runs[] = {
    {"restarts, no sensitivities",
     [] {
       return prepared(driven_model({0, 2, 4, 5}, 0));
     },
     restarts},
    {"restarts, sensitivities",
     [] {
       return prepared(driven_model({1, 2.5, 4, 6}, 1));
     },
     restarts_with_sensitivities},
    {"failure part-way",
     [] {
       ModelPtr model = prepared(driven_model({0, 3, 6}, 1));
       model->max_num_steps = 12;
       return model;
     },
     failure_part_way},
    {"refused tolerance",
     [] {
       ModelPtr model = prepared(driven_model({}, 0));
       model->atol = -1.0;
       return model;
     },
     refused_tolerance},
};

TEST(StoredRuns, RunsGiveTheirStoredAnswersBitForBit) {
  for (const StoredRun &run : stored_runs) {
    SCOPED_TRACE(run.name);
    ModelPtr model = run.make();
    testing::internal::CaptureStderr();  // the refused tolerance is reported
    const std::vector<double> values = outcome(model.get());
    testing::internal::GetCapturedStderr();
    bool same = values.size() == run.answer.size();
    for (std::size_t k = 0; same && k < values.size(); ++k)
      same = same_result(values[k], run.answer[k]);
    EXPECT_TRUE(same) << "the code now gives:\n" << hexadecimal(values);
  }
}

}  // namespace
