// The MEX entry hands MATLAB's call through unchanged, and the hooks leave
// record and state alone.
#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "mex_interface.h"
#include "pseudo_fixture.hpp"

namespace {

// What the runtime received, call by call.
struct RuntimeCall {
  int nlhs;
  mxArray **plhs;
  int nrhs;
  const mxArray **prhs;
  CVRhsFn rhs;
  DURVO_obs_fn obs_function;
  DURVO_obs_fn sens_obs_function;
  DURVO_y_at_tcon_fn y_at_tcon;
};
std::vector<RuntimeCall> runtime_calls;
int runtime_result = 0;

}  // namespace

// Stands in for libSharedDURVO's entry in this test.
extern "C" int run_mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[],
                               CVRhsFn rhs, DURVO_obs_fn obs_function,
                               DURVO_obs_fn sens_obs_function, DURVO_y_at_tcon_fn y_at_tcon) {
  runtime_calls.push_back(
      {nlhs, plhs, nrhs, prhs, rhs, obs_function, sens_obs_function, y_at_tcon});
  return runtime_result;
}

namespace {

TEST(MexEntry, HandsEveryCallThroughOnceWithTheFourCallbacks) {
  // Arrays the entry must neither read nor write: sentinel pointers only.
  mxArray *const fake_a = reinterpret_cast<mxArray *>(0x1000);
  mxArray *const fake_b = reinterpret_cast<mxArray *>(0x2000);
  mxArray *outputs[3] = {fake_a, nullptr, fake_b};
  const mxArray *inputs[2] = {fake_b, fake_a};
  struct Case {
    int nlhs;
    mxArray **plhs;
    int nrhs;
    const mxArray **prhs;
    int result;  // whatever the runtime returns is ignored
  };
  const Case cases[] = {
      {0, nullptr, 0, nullptr, 0},
      {1, outputs, 2, inputs, 1},
      {3, outputs, 0, inputs, -7},
      {0, outputs, 2, nullptr, 0},
      {-1, nullptr, INT_MAX, inputs, INT_MIN},
  };
  for (const Case &c : cases) {
    runtime_calls.clear();
    runtime_result = c.result;
    mexFunction(c.nlhs, c.plhs, c.nrhs, c.prhs);
    ASSERT_EQ(runtime_calls.size(), 1u);
    const RuntimeCall &call = runtime_calls[0];
    EXPECT_EQ(call.nlhs, c.nlhs);
    EXPECT_EQ(call.plhs, c.plhs);
    EXPECT_EQ(call.nrhs, c.nrhs);
    EXPECT_EQ(call.prhs, c.prhs);
    EXPECT_EQ(call.rhs, &durvoRHS);
    EXPECT_EQ(call.obs_function, &durvoRHS_get_OBS);
    EXPECT_EQ(call.sens_obs_function, &durvoRHS_get_sens_OBS);
    EXPECT_EQ(call.y_at_tcon, &durvo_Y_at_tcon);
  }
  EXPECT_EQ(outputs[0], fake_a);
  EXPECT_EQ(outputs[1], nullptr);
  EXPECT_EQ(outputs[2], fake_b);
  EXPECT_EQ(inputs[0], fake_b);
  EXPECT_EQ(inputs[1], fake_a);
}

using ModelHooks = PseudoRecord;

TEST_F(ModelHooks, ChangeNeitherRecordNorState) {
  std::mt19937 random(17);
  randomise(random);
  const Snapshot before = snapshot();

  durvo_Y_at_tcon(&model_, y_vector_, kStart + 1.0);
  durvoRHS_get_OBS(&model_);
  durvoRHS_get_sens_OBS(&model_);

  expect_unchanged_since(before);
}

}  // namespace
