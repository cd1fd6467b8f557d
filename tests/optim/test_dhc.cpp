#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "durvo/dhc.h"

namespace {

using Point = std::vector<double>;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSentinel = 12345.0;

// The objective type carries no context, so the recording objective reaches
// the function under test and the log through one file-level slot.
struct Recording {
  std::function<double(const Point &)> function;
  std::vector<Point> points;
  std::vector<const double *> addresses;
};
Recording *active_recording = nullptr;

// A search that does not end is reported as a failure instead of hanging the
// test binary.
constexpr std::size_t kEvaluationCap = 100000;
struct EvaluationCapReached {};

double recording_objective(int n_vars, double *point) {
  if (active_recording->points.size() >= kEvaluationCap) throw EvaluationCapReached{};
  Point copy(point, point + n_vars);
  active_recording->points.push_back(copy);
  active_recording->addresses.push_back(point);
  return active_recording->function(copy);
}

struct DhcRun {
  double result;
  Point x_best;
  Point accumulated_move;
  Point extrapolation_move;
  Point trial_point;
  std::vector<Point> points;
  std::vector<const double *> addresses;
  const double *x_best_address;
  const double *trial_point_address;
};

DhcRun run_dhc(std::function<double(const Point &)> function, Point start, double initial_step,
               double min_step) {
  Recording recording{std::move(function), {}, {}};
  active_recording = &recording;
  DhcRun run;
  const int n_vars = static_cast<int>(start.size());
  run.x_best = std::move(start);
  // Work arrays start dirty: dhc must clear the moves and never read the
  // trial point before writing it.
  run.accumulated_move.assign(run.x_best.size(), kSentinel);
  run.extrapolation_move.assign(run.x_best.size(), kSentinel);
  run.trial_point.assign(run.x_best.size(), kSentinel);
  try {
    run.result =
        dhc(n_vars, run.x_best.data(), run.accumulated_move.data(), run.extrapolation_move.data(),
            run.trial_point.data(), recording_objective, initial_step, min_step);
  } catch (const EvaluationCapReached &) {
    ADD_FAILURE() << "no end after " << kEvaluationCap << " evaluations";
    run.result = kNaN;
  }
  active_recording = nullptr;
  run.points = std::move(recording.points);
  run.addresses = std::move(recording.addresses);
  run.x_best_address = run.x_best.data();
  run.trial_point_address = run.trial_point.data();
  return run;
}

double constant(const Point &) { return 3.0; }
double shifted_square(const Point &p) { return (p[0] - 5.0) * (p[0] - 5.0); }
double two_variable_bowl(const Point &p) {
  return (p[0] - 0.3) * (p[0] - 0.3) + (p[1] + 1.7) * (p[1] + 1.7);
}

void expect_points(const std::vector<Point> &expected, const std::vector<Point> &actual,
                   std::size_t count) {
  ASSERT_GE(actual.size(), count);
  for (std::size_t k = 0; k < count; ++k) {
    ASSERT_EQ(expected[k].size(), actual[k].size());
    for (std::size_t i = 0; i < expected[k].size(); ++i) {
      // Bitwise: the order of operations fixes every point.
      EXPECT_EQ(expected[k][i], actual[k][i]) << "evaluation " << k + 1 << ", variable " << i;
    }
  }
}

const std::vector<Point> kShiftedSquarePoints = {{0}, {1}, {2}, {4},   {8},   {0},    {8},
                                                 {2}, {6}, {3}, {5},   {9},   {7},    {3},
                                                 {7}, {4}, {6}, {4.5}, {5.5}, {4.75}, {5.25}};

TEST(DhcSequence, ConstantObjectivePollsBothAxesAndKeepsStart) {
  const DhcRun run = run_dhc(constant, {0, 0}, 1.0, 0.3);
  const std::vector<Point> expected = {{0, 0},    {1, 0},   {-1, 0},  {0, 0.5},
                                       {0, -0.5}, {0.5, 0}, {-0.5, 0}};
  ASSERT_EQ(run.points.size(), expected.size());
  expect_points(expected, run.points, expected.size());
  EXPECT_EQ(run.result, 3.0);
  EXPECT_EQ(run.x_best, (Point{0, 0}));
  EXPECT_EQ(run.accumulated_move, (Point{0, 0}));
  EXPECT_EQ(run.extrapolation_move, (Point{0, 0}));
  // The last probe of the final pass stays applied.
  EXPECT_EQ(run.trial_point, (Point{-0.5, 0}));
  // The start point is handed over as x_best itself, every later point as
  // the trial array.
  EXPECT_EQ(run.addresses.front(), run.x_best_address);
  for (std::size_t k = 1; k < run.addresses.size(); ++k) {
    EXPECT_EQ(run.addresses[k], run.trial_point_address);
  }
}

TEST(DhcSequence, OneVariableWalksToMinimumWithExtrapolation) {
  const DhcRun run = run_dhc(shifted_square, {0}, 1.0, 0.25);
  ASSERT_EQ(run.points.size(), 21u);
  expect_points(kShiftedSquarePoints, run.points, 21);
  EXPECT_EQ(run.result, 0.0);
  EXPECT_EQ(run.x_best, (Point{5}));
}

TEST(DhcSequence, TwoVariableBowl) {
  const DhcRun run = run_dhc(two_variable_bowl, {0, 0}, 1.0, 0.001);
  const std::vector<Point> expected = {
      {0, 0},  {1, 0},  {-1, 0},  {0, 0.5}, {0, -0.5}, {0, -1},   {0, -2},   {0, -4},
      {0, -4}, {2, -2}, {-1, -2}, {0, -1},  {0, -2.5}, {0.5, -2}, {1, -3.5}, {1.5, -2}};
  expect_points(expected, run.points, expected.size());
  EXPECT_EQ(run.points.size(), 104u);
  EXPECT_EQ(run.x_best, (Point{77.0 / 256, -435.0 / 256}));
  EXPECT_EQ(run.result, two_variable_bowl(run.x_best));
}

// The extrapolated point is compared with the probe's value, not with the
// best value before the probe: from 0, the probe at 1 (0.04) improves on 1.44
// and the extrapolation to 2 (0.64) is rejected although it beats 1.44.
TEST(DhcSequence, ExtrapolationIsJudgedAgainstTheProbe) {
  const auto near_one = [](const Point &p) { return (p[0] - 1.2) * (p[0] - 1.2); };
  const DhcRun run = run_dhc(near_one, {0}, 1.0, 0.25);
  const std::vector<Point> expected = {{0},   {1},    {2},    {3},    {-1},   {3},
                                       {0},   {2},    {0.5},  {1.5},  {0.75}, {1.25},
                                       {2.5}, {1.75}, {0.75}, {1.75}, {1},    {1.5}};
  ASSERT_EQ(run.points.size(), expected.size());
  expect_points(expected, run.points, expected.size());
  EXPECT_EQ(run.x_best, (Point{1.25}));
  EXPECT_EQ(run.result, near_one({1.25}));
}

// The full poll of all 2 n_vars neighbours starts only below twice the
// minimum step: at a step of exactly 2 x 0.5 the first pass probes twice.
TEST(DhcSequence, FullPollOnlyBelowTwiceTheMinimumStep) {
  const DhcRun run = run_dhc(constant, {0, 0}, 1.0, 0.5);
  const std::vector<Point> expected = {{0, 0},    {1, 0},   {-1, 0},  {0, 0.5},
                                       {0, -0.5}, {0.5, 0}, {-0.5, 0}};
  ASSERT_EQ(run.points.size(), expected.size());
  expect_points(expected, run.points, expected.size());
  EXPECT_EQ(run.x_best, (Point{0, 0}));
}

TEST(DhcLimits, StepBelowMinimumEvaluatesStartOnce) {
  for (double initial_step : {0.0, 0.1, 0.2499}) {
    SCOPED_TRACE(initial_step);
    const DhcRun run = run_dhc(shifted_square, {1.5}, initial_step, 0.25);
    ASSERT_EQ(run.points.size(), 1u);
    EXPECT_EQ(run.points[0], (Point{1.5}));
    EXPECT_EQ(run.result, 12.25);
    EXPECT_EQ(run.x_best, (Point{1.5}));
    EXPECT_EQ(run.accumulated_move, (Point{0}));
    EXPECT_EQ(run.extrapolation_move, (Point{0}));
    EXPECT_EQ(run.trial_point, (Point{kSentinel}));
  }
}

// A start value of exactly the no-pending marker, or above it, must still
// search on the first pass; the points stay those of the ordinary run.
TEST(DhcLimits, HighStartValueStillSearches) {
  for (double start_value : {1e308, DBL_MAX, kInf}) {
    SCOPED_TRACE(start_value);
    const DhcRun run = run_dhc(
        [start_value](const Point &p) { return p[0] == 0.0 ? start_value : shifted_square(p); },
        {0}, 1.0, 0.25);
    ASSERT_EQ(run.points.size(), 21u);
    expect_points(kShiftedSquarePoints, run.points, 21);
    EXPECT_EQ(run.result, 0.0);
    EXPECT_EQ(run.x_best, (Point{5}));
  }
}

TEST(DhcLimits, InfiniteProbeIsNoImprovement) {
  const DhcRun run = run_dhc([](const Point &p) { return p[0] == 1.0 ? kInf : shifted_square(p); },
                             {0}, 1.0, 0.25);
  // The upward probe fails, so the downward one follows on the same variable.
  expect_points({{0}, {1}, {-1}}, run.points, 3);
  EXPECT_EQ(run.result, 0.0);
  EXPECT_EQ(run.x_best, (Point{5}));
}

TEST(DhcLimits, InfiniteExtrapolationIsRejected) {
  const DhcRun run = run_dhc([](const Point &p) { return p[0] == 2.0 ? kInf : shifted_square(p); },
                             {0}, 1.0, 0.25);
  // Rejected: the probe's point 1 becomes best and the next trial is 1 + 2.
  expect_points({{0}, {1}, {2}, {3}}, run.points, 4);
  EXPECT_EQ(run.result, 0.0);
  EXPECT_EQ(run.x_best, (Point{5}));
}

TEST(DhcOutsideLimits, NoVariablesMeansNoEvaluation) {
  for (int n_vars : {0, -1, -100}) {
    SCOPED_TRACE(n_vars);
    Recording recording{constant, {}, {}};
    active_recording = &recording;
    double unused = kSentinel;
    const double result =
        dhc(n_vars, &unused, &unused, &unused, &unused, recording_objective, 1.0, 0.1);
    active_recording = nullptr;
    EXPECT_TRUE(std::isnan(result));
    EXPECT_TRUE(recording.points.empty());
    EXPECT_EQ(unused, kSentinel);
  }
}

TEST(DhcOutsideLimits, UnusableStepsEvaluateStartOnly) {
  struct Case {
    double initial_step;
    double min_step;
  };
  const Case cases[] = {{1.0, 0.0},   {1.0, -0.5},  {1.0, kNaN},   {-1.0, 0.25},
                        {kNaN, 0.25}, {kInf, 0.25}, {-kInf, 0.25}, {kInf, -1.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "initial_step " << c.initial_step << ", min_step " << c.min_step);
    const DhcRun run = run_dhc(two_variable_bowl, {0.5, -1.0}, c.initial_step, c.min_step);
    ASSERT_EQ(run.points.size(), 1u);
    EXPECT_EQ(run.result, two_variable_bowl({0.5, -1.0}));
    EXPECT_EQ(run.x_best, (Point{0.5, -1.0}));
    EXPECT_EQ(run.accumulated_move, (Point{0, 0}));
    EXPECT_EQ(run.extrapolation_move, (Point{0, 0}));
    EXPECT_EQ(run.trial_point, (Point{kSentinel, kSentinel}));
  }
}

TEST(DhcOutsideLimits, NaNValuesNeverImprove) {
  // NaN everywhere but the start: the run is that of a constant objective.
  const DhcRun nan_elsewhere = run_dhc(
      [](const Point &p) {
        return p == Point{0, 0} ? 3.0 : kNaN;
      },
      {0, 0}, 1.0, 0.3);
  const DhcRun flat = run_dhc(constant, {0, 0}, 1.0, 0.3);
  EXPECT_EQ(nan_elsewhere.points, flat.points);
  EXPECT_EQ(nan_elsewhere.result, 3.0);
  EXPECT_EQ(nan_elsewhere.x_best, (Point{0, 0}));

  // A NaN start value: nothing is smaller, so the passes only halve the step.
  const DhcRun nan_start = run_dhc(
      [](const Point &p) {
        return p == Point{0, 0} ? kNaN : 1.0;
      },
      {0, 0}, 1.0, 0.3);
  EXPECT_EQ(nan_start.points, flat.points);
  EXPECT_TRUE(std::isnan(nan_start.result));
  EXPECT_EQ(nan_start.x_best, (Point{0, 0}));
}

TEST(DhcOutsideLimits, NaNExtrapolationIsRejected) {
  const DhcRun nan_ext = run_dhc(
      [](const Point &p) { return p[0] == 2.0 ? kNaN : shifted_square(p); }, {0}, 1.0, 0.25);
  const DhcRun inf_ext = run_dhc(
      [](const Point &p) { return p[0] == 2.0 ? kInf : shifted_square(p); }, {0}, 1.0, 0.25);
  EXPECT_EQ(nan_ext.points, inf_ext.points);
  EXPECT_EQ(nan_ext.result, 0.0);
  EXPECT_EQ(nan_ext.x_best, (Point{5}));
}

TEST(DhcOutsideLimits, UnboundedObjectiveEndsWhenStepOverflows) {
  const DhcRun run = run_dhc([](const Point &p) { return -p[0]; }, {0}, 1.0, 0.5);
  ASSERT_LT(run.points.size(), kEvaluationCap);
  EXPECT_GT(run.x_best[0], 1e300);
  EXPECT_EQ(run.result, -run.x_best[0]);
}

}  // namespace
