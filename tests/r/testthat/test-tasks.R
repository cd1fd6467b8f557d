# Results of both tasks against closed-form solutions of the base model.

test_that("the observables follow the closed form of the build's variant", {
  e <- base_experiment()
  got <- sim(base_model(), list(e), base_options(), "OBS_CVODES_ODE")
  expect_type(got, "list")
  expect_null(names(got))
  expect_length(got, 1)
  expect_equal(dim(got[[1]]), c(4L, 3L))
  expect_null(dimnames(got[[1]]))
  expect_equal(got[[1]], closed_form(e$t_s), tolerance = 1e-7)
})

test_that("a control of 1 turns the input off or freezes the species, by variant", {
  # Derivative inhibition: a control of 1 in the species' own row freezes
  # it; input inhibition: a control of 1 on the input turns the input off.
  e <- base_experiment(y0 = c(1, 0.3, 0.8), u = c(1, 1, 0))
  got <- sim(base_model(), list(e), base_options(), "OBS_CVODES_ODE")[[1]]
  if (durvo_variant == "input_inhibition") {
    expect_equal(got[, 2], 0.3 * exp(-2 * e$t_s), tolerance = 1e-7)
    expect_equal(got[, 3], 0.8 * exp(-0.5 * e$t_s), tolerance = 1e-7)
  } else {
    expect_equal(got[, 2], rep(0.3, 4), tolerance = 1e-12)
    expect_equal(got[, 3], rep(0.8, 4), tolerance = 1e-12)
  }
  # The first output time equals t_0: the first row is y0 exactly.
  expect_identical(got[1, ], c(1, 0.3, 0.8))
})

test_that("the LSQ value is the sum of squared differences, NaN data left out", {
  e <- base_experiment()
  exact <- closed_form(e$t_s)
  offsets <- matrix(c(0.1, -0.2, 0.3, 0, 0.05, 0, 0, -0.1, 0.2, 0.1, 0, 0.4), 4, 3)
  e$exp_data <- exact + offsets
  lsq <- sim(base_model(), list(e), base_options())
  expect_type(lsq, "double")
  expect_length(lsq, 1)
  expect_equal(lsq, sum(offsets^2), tolerance = 1e-6)

  e$exp_data[2, 1] <- NaN
  e$exp_data[4, 3] <- NA
  expect_equal(sim(base_model(), list(e), base_options()),
               sum(offsets^2) - offsets[2, 1]^2 - offsets[4, 3]^2, tolerance = 1e-6)

  e$exp_data[] <- NaN
  expect_identical(sim(base_model(), list(e), base_options()), 0)
})

test_that("the LSQ value equals the sum over the observables list, experiment by experiment", {
  experiments <- list(
    base_experiment(exp_data = matrix(seq(0.1, 1.2, by = 0.1), 4, 3)),
    base_experiment(n_observables = 2L, index_observables = c(3L, 2L), t_s = c(0.25, 3),
                    exp_data = matrix(c(0.5, 0.1, 0.9, 0.2), 2, 2), y0 = c(1, 0.7, 0.1)))
  observed <- sim(base_model(), experiments, base_options(), "OBS_CVODES_ODE")
  lsq <- sim(base_model(), experiments, base_options())
  expected <- sum(sapply(seq_along(experiments), function(i)
    sum((observed[[i]] - experiments[[i]]$exp_data)^2)))
  expect_equal(lsq, expected, tolerance = 1e-12)
})

test_that("a failed simulation makes the LSQ value Inf, whatever the other experiments give", {
  ok <- base_experiment(exp_data = closed_form(c(0, 0.5, 1, 2)))
  failing <- base_experiment(t_s = c(0, 50, 100))
  failing$exp_data <- matrix(0, 3, 3)
  opts <- base_options(max_num_steps = 3L)
  expect_identical(sim(base_model(), list(ok, failing, ok), opts), Inf)
  expect_identical(sim(base_model(), list(failing), opts), Inf)
  # The observables of a failed experiment: the times reached, then NaN.
  got <- sim(base_model(), list(failing), opts, "OBS_CVODES_ODE")[[1]]
  expect_identical(got[1, ], c(1, 0, 0.8))
  expect_true(all(is.nan(got[3, ])))
  # Without the step limit the same experiment succeeds.
  expect_lt(sim(base_model(), list(failing), base_options()), Inf)
  # With every datum missing a failed run leaves the sum at exactly the
  # largest double, which reads Inf too.
  failing$exp_data[] <- NaN
  expect_identical(sim(base_model(), list(failing), opts), Inf)
  expect_identical(sim(base_model(), list(failing, failing), opts), Inf)
})

test_that("the observables list keeps experiment order and each experiment's shape", {
  experiments <- list(
    base_experiment(y0 = c(1, 0.1, 0.2)),
    base_experiment(n_observables = 2L, index_observables = c(3L, 1L), y0 = c(1, 0.3, 0.4),
                    t_s = c(0, 0.1, 0.2, 0.3, 0.4), exp_data = matrix(0, 5, 2)),
    base_experiment(n_observables = 0L, index_observables = integer(0), y0 = c(1, 0.5, 0.6),
                    t_s = c(0, 1), exp_data = numeric(0)))
  got <- sim(base_model(nthreads = 2L), experiments, base_options(), "OBS_CVODES_ODE")
  expect_length(got, 3)
  expect_null(names(got))
  expect_equal(lapply(got, dim), list(c(4L, 3L), c(5L, 2L), c(2L, 0L)))
  expect_identical(got[[1]][1, ], c(1, 0.1, 0.2))
  expect_identical(got[[2]][1, ], c(0.4, 1))
  expect_equal(got[[2]][, 1], closed_form(experiments[[2]]$t_s, y0 = c(1, 0.3, 0.4))[, 3],
               tolerance = 1e-7)
})

test_that("the value does not depend on the number of threads", {
  experiments <- lapply(1:9, function(i)
    base_experiment(y0 = c(1, i / 10, 1 - i / 10), u = c(i / 20, 1 - i / 20, 0),
                    exp_data = matrix(i / 7, 4, 3)))
  one <- sim(base_model(nthreads = 1L), experiments, base_options())
  for (threads in c(0L, 2L, 8L, 1024L))
    expect_identical(sim(base_model(nthreads = threads), experiments, base_options()), one,
                     info = threads)
  # 1024 is the most a call may ask for.
  expect_identical(error_text(sim(base_model(nthreads = 1025L), experiments, base_options())),
                   "model: \"nthreads\" is 1025; at most 1024 threads are supported")
})

test_that("the options reach the integrator", {
  e <- base_experiment(t_s = c(0, 1, 2, 3))
  e$exp_data <- closed_form(e$t_s)
  loose <- sim(base_model(), list(e), base_options(rtol = 1e-3, atol = 1e-3))
  tight <- sim(base_model(), list(e), base_options())
  expect_gt(loose, tight)
  expect_identical(sim(base_model(), list(e), base_options(max_step_size = 1e-3,
                                                            max_num_steps = 100L)), Inf)
})

test_that("inputs the checks let through end in a value, never a crash", {
  # Left to the integrator: it fails them or integrates what it is given.
  empty <- list(n_observables = 0L, t_s = c(0, 1), t_con = numeric(0),
                index_observables = integer(0), t_0 = 0, t_f = 1, y0 = numeric(0),
                u = numeric(0), exp_data = numeric(0))
  no_states <- list(n_states = 0L, x = numeric(0), n_stimuli = 0L, nthreads = 1L)
  expect_type(sim(no_states, list(empty), base_options()), "double")
  expect_equal(dim(sim(no_states, list(empty), base_options(), "OBS_CVODES_ODE")[[1]]), c(2L, 0L))
  odd <- list(base_experiment(t_s = c(NaN, 1, 2), exp_data = matrix(0, 3, 3)),
              base_experiment(t_0 = NaN), base_experiment(y0 = c(1, NaN, 0)),
              base_experiment(t_s = c(2, 1, 0), exp_data = matrix(0, 3, 3)),
              base_experiment(t_con = c(5, 1)), base_experiment(u = c(NaN, 0, 0)),
              base_experiment(t_s = c(0, Inf), exp_data = matrix(0, 2, 3)))
  for (i in seq_along(odd)) {
    value <- sim(base_model(), odd[i], base_options())
    expect_true(is.double(value) && length(value) == 1 && !is.na(value), info = i)
  }
  expect_identical(sim(base_model(), odd[1:3], base_options()), Inf)
  # Settings the integrator refuses or reads as "no limit".
  expect_identical(suppressWarnings(sim(base_model(), list(base_experiment()),
                                        base_options(rtol = -1))), Inf)
  reference <- sim(base_model(), list(base_experiment()), base_options())
  expect_equal(sim(base_model(), list(base_experiment()), base_options(max_step_size = Inf)),
               reference, tolerance = 1e-6)
})

test_that("settings reach the integrator as they are: a value or Inf, never an R error", {
  # The first experiment takes more steps than the integrator's default limit
  # of 500, so that a limit read as "the default" instead of "none" shows;
  # the second hangs the integrator when it is handed a NaN maximum step.
  experiments <- list(base_experiment(t_s = c(0, 50, 100), exp_data = matrix(0, 3, 3)),
                      base_experiment())
  # The settings given replace the fixture's (modifyList would keep the
  # first of two equal names).
  run <- function(...)
    sim(base_model(), experiments, modifyList(base_options(max_step_size = 0.1), list(...)))
  # A call that hangs would stop the suite only at its overall limit: this one
  # runs in a forked child, which is killed when it gives nothing in time.
  within_a_minute <- function(f) {
    job <- parallel::mcparallel(tryCatch(f(), error = function(e) conditionMessage(e)),
                                silent = TRUE)
    result <- parallel::mccollect(job, wait = FALSE, timeout = 60)
    if (!is.null(result)) return(result[[1]])
    tools::pskill(job$pid, tools::SIGKILL)
    suppressWarnings(parallel::mccollect(job))  # reaps it
    "no value within a minute"
  }
  # Each setting beside the one it must act like.
  cases <- list(
    list(label = "rtol NaN", got = function() run(rtol = NaN), like = function() Inf),
    list(label = "atol NaN", got = function() run(atol = NaN), like = function() Inf),
    # No maximum step: the integrator's default, as for 0.
    list(label = "max_step_size NaN",
         got = function() within_a_minute(function() run(max_step_size = NaN)),
         like = function() run(max_step_size = 0)),
    # NA is the most negative int: no limit, as for any negative value.
    list(label = "max_num_steps NA", got = function() run(max_num_steps = NA_integer_),
         like = function() run(max_num_steps = -1L)),
    list(label = "max_error_test_fails NA",
         got = function() run(max_error_test_fails = NA_integer_),
         like = function() run(max_error_test_fails = -1L)))
  for (case in cases) {
    got <- tryCatch(case$got(), error = function(e) conditionMessage(e))
    expect_identical(got, case$like(), info = case$label)
  }
  # The limits did matter: the default step count is too few for this run,
  # and no maximum step is not the fixture's.
  expect_lt(run(max_num_steps = -1L), Inf)
  expect_false(identical(run(max_step_size = 0), run()))
  expect_identical(run(max_num_steps = 0L), Inf)
})
