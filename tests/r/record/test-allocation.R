# sim_logic_ode into an exhausted heap: its own allocations and those of the
# records fail with an R error, and the process carries on.
source(file.path(Sys.getenv("DURVO_TESTTHAT"), "helper-durvo.R"))

fail_next <- function(which, skip = 0L) .Call("durvo_fail_next_allocation", which, skip)

test_that("a failed allocation of sim_logic_ode ends in an R error, not a crash", {
  experiments <- list(base_experiment(), base_experiment(y0 = c(1, 0.5, 0.5)))
  reference <- sim(base_model(), experiments, base_options())
  # In the order a call makes them: calloc 0, the checked input; malloc 0,
  # the array of record pointers; then per record malloc 1, 2 (its block)
  # and calloc 1, 2 (its statistics); then the problem, calloc 3, and its
  # five decision-vector arrays, malloc 3 to 7. A record or problem that
  # cannot be had releases those built before it.
  cases <- list(list("calloc", 0L, "not enough memory to check 2 experiments"),
                list("malloc", 0L, "not enough memory for the records of 2 experiments"),
                list("malloc", 1L, "not enough memory for the records of 2 experiments"),
                list("malloc", 2L, "not enough memory for the records of 2 experiments"),
                list("calloc", 1L, "not enough memory for the records of 2 experiments"),
                list("calloc", 2L, "not enough memory for the records of 2 experiments"),
                list("calloc", 3L, "not enough memory for the records of 2 experiments"),
                list("malloc", 3L, "not enough memory for the records of 2 experiments"),
                list("malloc", 7L, "not enough memory for the records of 2 experiments"))
  for (case in cases) {
    info <- paste(case[[1]], case[[2]])
    fail_next(case[[1]], case[[2]])
    expect_identical(error_text(sim(base_model(), experiments, base_options())), case[[3]],
                     info = info)
    expect_false(fail_next("none"), info = info)
    expect_identical(sim(base_model(), experiments, base_options()), reference, info = info)
  }
  # malloc 8, the evaluation's room for the runs' results: no run can be
  # told good, so the value is the failure value; the observables are
  # simulated all the same.
  fail_next("malloc", 8L)
  expect_identical(sim(base_model(), experiments, base_options()), Inf)
  expect_false(fail_next("none"))
  observables <- sim(base_model(), experiments, base_options(), "OBS_CVODES_ODE")
  fail_next("malloc", 8L)
  expect_identical(sim(base_model(), experiments, base_options(), "OBS_CVODES_ODE"), observables)
  expect_false(fail_next("none"))
  fail_next("malloc")
  expect_identical(error_text(sim(base_model(), list(base_experiment()), base_options(),
                                  "OBS_CVODES_ODE")),
                   "not enough memory for the records of 1 experiment")
  # R_DURVOmodelAlloc, for a C caller: an R error too, nothing kept.
  fail_next("malloc")
  expect_identical(error_text(.Call("durvo_record_probe", base_model(), experiments,
                                    base_options(), 1L)),
                   "not enough memory for the record of experiment 2")
  expect_false(fail_next("none"))
})
