// The CVODES behaviour that the integration driver is built on, checked on
// the linked SUNDIALS release.
#include <cvodes/cvodes.h>
#include <gtest/gtest.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <cmath>
#include <string>

namespace {

// y' = -p y with p in user data.
int decay(double, N_Vector y, N_Vector ydot, void *user_data) {
  // The rate is read through the pointer on every call. The sensitivity code perturbs the
  // parameter in place to form difference quotients, so a cached copy would hide the change.
  const double rate = *static_cast<double *>(user_data);
  NV_Ith_S(ydot, 0) = -rate * NV_Ith_S(y, 0);
  return 0;
}

// One integrator of y' = -p y, y(0) = 1, with the dense linear solver, and
// optionally the sensitivity dy/dp.
class Solver {
 public:
  // Starts at t = 0 with one tolerance used as both relative and absolute. The members are public
  // because the tests pass the handles straight to CVODES.
  explicit Solver(bool with_sensitivity = false, double rtol = 1e-6) {
    SUNContext_Create(nullptr, &context_);
    y_ = N_VNew_Serial(1, context_);
    NV_Ith_S(y_, 0) = 1.0;
    memory_ = CVodeCreate(CV_BDF, context_);
    CVodeInit(memory_, decay, 0.0, y_);
    CVodeSetUserData(memory_, &rate_);
    CVodeSStolerances(memory_, rtol, rtol);
    // Several tests provoke errors on purpose; without an error file their messages stay off
    // stderr.
    CVodeSetErrFile(memory_, nullptr);
    matrix_ = SUNDenseMatrix(1, 1, context_);
    solver_ = SUNLinSol_Dense(y_, matrix_, context_);
    CVodeSetLinearSolver(memory_, solver_, matrix_);
    if (with_sensitivity) {
      sensitivity_ = N_VCloneVectorArray(1, y_);
      // The initial value 1 does not depend on p, so dy/dp starts at 0.
      N_VConst(0.0, sensitivity_[0]);
      // The null function makes CVODES approximate the sensitivity right-hand side by difference
      // quotients, which is why it also needs the address of rate_ below.
      CVodeSensInit1(memory_, 1, CV_STAGGERED, nullptr, sensitivity_);
      CVodeSensEEtolerances(memory_);
      // Keeps the sensitivities out of the local error test, so the state alone controls the step
      // size.
      CVodeSetSensErrCon(memory_, SUNFALSE);
      CVodeSetSensParams(memory_, &rate_, nullptr, plist_);
    }
  }
  // A copy would free the same handles twice, and its integrator would still point at the first
  // object's rate_.
  Solver(const Solver &) = delete;
  Solver &operator=(const Solver &) = delete;
  // The context goes last because all the other objects were created in it.
  ~Solver() {
    if (sensitivity_ != nullptr) N_VDestroyVectorArray(sensitivity_, 1);
    CVodeFree(&memory_);
    SUNLinSolFree(solver_);
    SUNMatDestroy(matrix_);
    N_VDestroy(y_);
    SUNContext_Free(&context_);
  }

  int integrate(double tout) { return CVode(memory_, tout, y_, &reached_, CV_NORMAL); }
  double state() const { return NV_Ith_S(y_, 0); }
  // Also leaves the values in sensitivity_, the array a test then hands to CVodeSensReInit.
  double sensitivity() {
    double t = 0.0;
    CVodeGetSens(memory_, &t, sensitivity_);
    return NV_Ith_S(sensitivity_[0], 0);
  }
  long counter(int (*getter)(void *, long *)) const {
    // No counter can be negative, so a getter that fails to write its result cannot pass for a
    // count of zero.
    long value = -5;
    getter(memory_, &value);
    return value;
  }

  SUNContext context_ = nullptr;
  N_Vector y_ = nullptr;
  void *memory_ = nullptr;
  SUNMatrix matrix_ = nullptr;
  SUNLinearSolver solver_ = nullptr;
  N_Vector *sensitivity_ = nullptr;
  double rate_ = 0.7;
  int plist_[1] = {0};
  double reached_ = 0.0;
};

TEST(SolverFacts, ErrorFileNullSilencesLaterMessagesOnly) {
  SUNContext context = nullptr;
  ASSERT_EQ(SUNContext_Create(nullptr, &context), 0);
  N_Vector y = N_VNew_Serial(1, context);
  N_VConst(1.0, y);
  void *memory = CVodeCreate(CV_BDF, context);

  testing::internal::CaptureStderr();
  // The missing right-hand side provokes an error before any error file is set. The same memory is
  // initialised properly afterwards.
  const int init_flag = CVodeInit(memory, nullptr, 0.0, y);
  const std::string init_message = testing::internal::GetCapturedStderr();
  EXPECT_LT(init_flag, 0);
  EXPECT_FALSE(init_message.empty());

  ASSERT_EQ(CVodeInit(memory, decay, 0.0, y), CV_SUCCESS);
  testing::internal::CaptureStderr();
  const int tolerance_flag = CVodeSStolerances(memory, -1.0, 1e-6);
  const std::string tolerance_message = testing::internal::GetCapturedStderr();
  EXPECT_LT(tolerance_flag, 0);
  EXPECT_FALSE(tolerance_message.empty());

  CVodeSetErrFile(memory, nullptr);
  testing::internal::CaptureStderr();
  const int silent_flag = CVodeSStolerances(memory, -1.0, 1e-6);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_LT(silent_flag, 0);

  CVodeFree(&memory);
  N_VDestroy(y);
  SUNContext_Free(&context);
}

TEST(SolverFacts, ToutAtTheRestartTimeIsTooClose) {
  Solver solver;
  ASSERT_EQ(solver.integrate(1.0), CV_SUCCESS);
  ASSERT_EQ(CVodeReInit(solver.memory_, 1.0, solver.y_), CV_SUCCESS);
  // After the restart the integrator's time is already 1, which leaves no interval from which to
  // choose a first step.
  EXPECT_EQ(solver.integrate(1.0), CV_TOO_CLOSE);
  EXPECT_EQ(CV_TOO_CLOSE, -27);
}

// With the stop time also at the restart time the stop-time test comes first.
TEST(SolverFacts, StopTimeAtTheRestartTimeIsIllegal) {
  Solver solver;
  ASSERT_EQ(solver.integrate(1.0), CV_SUCCESS);
  ASSERT_EQ(CVodeReInit(solver.memory_, 1.0, solver.y_), CV_SUCCESS);
  // This line is the only difference from the test above, and it turns -27 into -22. Code that
  // tells the two cases apart must know whether a stop time is armed.
  CVodeSetStopTime(solver.memory_, 1.0);
  EXPECT_EQ(solver.integrate(1.0), CV_ILL_INPUT);
  EXPECT_EQ(CV_ILL_INPUT, -22);
}

TEST(SolverFacts, NegativeSensitivityIndexIsRefused) {
  Solver solver(true);
  // Parameter indices count from 0, so -1 names none; the refusal carries the value of
  // CV_ILL_INPUT.
  int plist[1] = {-1};
  EXPECT_EQ(CVodeSetSensParams(solver.memory_, &solver.rate_, nullptr, plist), -22);
}

TEST(SolverFacts, EmptyVectorArrayAndEmptyMatrixAreNoObjects) {
  Solver solver;
  // For a count of zero, a null result therefore does not mean that memory ran out, and callers
  // have to check the count first.
  EXPECT_EQ(N_VCloneVectorArray(0, solver.y_), nullptr);
  EXPECT_EQ(SUNDenseMatrix(0, 0, solver.context_), nullptr);
}

TEST(SolverFacts, StopTimeLifecycle) {
  {  // Reached: returned at the stop time, then disarmed.
    Solver solver;
    CVodeSetStopTime(solver.memory_, 1.0);
    EXPECT_EQ(solver.integrate(2.0), CV_TSTOP_RETURN);
    EXPECT_EQ(solver.reached_, 1.0);
    EXPECT_EQ(solver.integrate(2.0), CV_SUCCESS);
    EXPECT_EQ(solver.reached_, 2.0);
  }
  {  // Survives a restart.
    Solver solver;
    CVodeSetStopTime(solver.memory_, 1.0);
    // No step was taken yet, so y_ still holds the initial value and the restart repeats the
    // original start.
    ASSERT_EQ(CVodeReInit(solver.memory_, 0.0, solver.y_), CV_SUCCESS);
    EXPECT_EQ(solver.integrate(2.0), CV_TSTOP_RETURN);
    EXPECT_EQ(solver.reached_, 1.0);
  }
  {  // tout equal to the stop time: success, and the stop time stays armed,
     // so the next call returns at it at once with the state at 1.
    Solver solver;
    CVodeSetStopTime(solver.memory_, 1.0);
    EXPECT_EQ(solver.integrate(1.0), CV_SUCCESS);
    const double state_at_stop = solver.state();
    EXPECT_EQ(solver.integrate(2.0), CV_TSTOP_RETURN);
    EXPECT_EQ(solver.reached_, 1.0);
    EXPECT_EQ(solver.state(), state_at_stop);
    EXPECT_EQ(solver.integrate(2.0), CV_SUCCESS);
    EXPECT_EQ(solver.reached_, 2.0);
  }
}

TEST(SolverFacts, RestartsResetTheirOwnCounters) {
  Solver solver(true);
  ASSERT_EQ(solver.integrate(1.0), CV_SUCCESS);
  const long sensitivity_evals = solver.counter(CVodeGetNumRhsEvalsSens);
  // Both counters must be above zero here, or the zeros and the unchanged value checked after the
  // restarts would prove nothing.
  ASSERT_GT(solver.counter(CVodeGetNumSteps), 0);
  ASSERT_GT(sensitivity_evals, 0);

  ASSERT_EQ(CVodeReInit(solver.memory_, 1.0, solver.y_), CV_SUCCESS);
  EXPECT_EQ(solver.counter(CVodeGetNumSteps), 0);
  EXPECT_EQ(solver.counter(CVodeGetNumRhsEvals), 0);
  EXPECT_EQ(solver.counter(CVodeGetNumRhsEvalsSens), sensitivity_evals);

  // Only counters are read from here on, so it does not matter that the array still holds the
  // initial zeros and not the values at t = 1.
  ASSERT_EQ(CVodeSensReInit(solver.memory_, CV_STAGGERED, solver.sensitivity_), CV_SUCCESS);
  for (auto getter : {CVodeGetSensNumRhsEvals, CVodeGetNumRhsEvalsSens,
                      CVodeGetSensNumLinSolvSetups, CVodeGetSensNumErrTestFails,
                      CVodeGetSensNumNonlinSolvIters, CVodeGetSensNumNonlinSolvConvFails})
    EXPECT_EQ(solver.counter(getter), 0);
}

// After CVodeReInit alone the sensitivities continue from history that no
// longer holds; restarting them with their values at the restart time keeps
// them right.
TEST(SolverFacts, SensitivitiesNeedTheirOwnRestart) {
  auto relative_error_at_2 = [](bool restart_sensitivities) {
    Solver solver(true);
    EXPECT_EQ(solver.integrate(1.0), CV_SUCCESS);
    // Called for its side effect: it stores the sensitivities at t = 1 for the restart below.
    // Otherwise the array would still hold the zeros from the constructor.
    solver.sensitivity();
    CVodeReInit(solver.memory_, 1.0, solver.y_);
    if (restart_sensitivities) CVodeSensReInit(solver.memory_, CV_STAGGERED, solver.sensitivity_);
    CVodeSetStopTime(solver.memory_, 2.0);
    // Accepts both CV_SUCCESS and the positive CV_TSTOP_RETURN, since the stop time and tout
    // coincide.
    EXPECT_GE(solver.integrate(2.0), CV_SUCCESS);
    // From y = exp(-p t) follows dy/dp = -t exp(-p t), about -0.493 at t = 2 with p = 0.7.
    const double exact = -2.0 * std::exp(-0.7 * 2.0);
    return std::fabs(solver.sensitivity() - exact) / std::fabs(exact);
  };
  // The two bounds lie a factor of ten apart, so the restart has to make a clear difference and
  // not just a slight one.
  EXPECT_GT(relative_error_at_2(false), 1e-3);
  EXPECT_LT(relative_error_at_2(true), 1e-4);
}

}  // namespace
