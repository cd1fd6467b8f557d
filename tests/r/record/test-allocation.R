# sim_logic_ode into an exhausted heap: its own two allocations fail with an
# R error, and the process carries on.
source(file.path(Sys.getenv("DURVO_TESTTHAT"), "helper-durvo.R"))

fail_next <- function(which) .Call("durvo_fail_next_allocation", which)

test_that("a failed allocation of sim_logic_ode ends in an R error, not a crash", {
  experiments <- list(base_experiment(), base_experiment(y0 = c(1, 0.5, 0.5)))
  reference <- sim(base_model(), experiments, base_options())
  # calloc: the checked input; malloc: the array of record pointers, the
  # first of each that a call makes.
  cases <- list(calloc = "not enough memory to check 2 experiments",
                malloc = "not enough memory for the records of 2 experiments")
  for (which in names(cases)) {
    fail_next(which)
    expect_identical(error_text(sim(base_model(), experiments, base_options())), cases[[which]],
                     info = which)
    expect_false(fail_next("none"), info = which)
    expect_identical(sim(base_model(), experiments, base_options()), reference, info = which)
  }
  fail_next("malloc")
  expect_identical(error_text(sim(base_model(), list(base_experiment()), base_options(),
                                  "OBS_CVODES_ODE")),
                   "not enough memory for the records of 1 experiment")
})
