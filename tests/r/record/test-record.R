# What R_DURVOmodelAlloc stores in a record, read back through the probe.
dyn.load(Sys.getenv("DURVO_PROBE_LIBRARY"))
source(file.path(Sys.getenv("DURVO_TESTTHAT"), "helper-durvo.R"))

record <- function(experiments, exp_num = 0L, model = base_model(), options = base_options())
  .Call("durvo_record_probe", model, experiments, options, as.integer(exp_num))

test_that("every element lands in its field", {
  e <- base_experiment(t_0 = 0.25, t_f = 9, t_s = c(0.5, 1, 4), exp_data = matrix(0, 3, 3))
  got <- record(list(base_experiment(), e), exp_num = 1L)
  expect_identical(got$exp_num, 1L)
  expect_identical(got$pars, base_x)
  expect_identical(got$t_0, 0.25)
  expect_identical(got$t_f, 9)
  expect_identical(got$t_s, c(0.5, 1, 4))
  expect_identical(got$y0, c(1, 0, 0.8))
  expect_identical(got$t_con, c(0, 10))
  expect_identical(got$settings, c(1e-10, 1e-12, 1, 100000, 50))
  expect_identical(c(got$obs_by_function, got$sens_obs_by_function), c(0L, 0L))
})

test_that("settings are stored as they are, NaN and NA included", {
  got <- record(list(base_experiment()),
                options = base_options(rtol = NaN, atol = -1, max_step_size = NaN,
                                       max_num_steps = NA_integer_,
                                       max_error_test_fails = NA_integer_))
  expect_identical(got$settings, c(NaN, -1, NaN, -2147483648, -2147483648))
})

test_that("index_observables: converted, read up to n_observables, or left to the hook", {
  two <- function(index) base_experiment(n_observables = 2L, index_observables = index,
                                         exp_data = matrix(0, 4, 2))
  expect_identical(record(list(two(c(2L, 1L))))$index_observables, c(1L, 0L))
  expect_identical(record(list(two(c(3L, 1L, 2L))))$index_observables, c(2L, 0L))
  short <- record(list(two(1L)))
  expect_identical(short$index_observables, c(0L, 1L))
  expect_identical(c(short$obs_by_function, short$sens_obs_by_function), c(1L, 1L))
})

test_that("u and exp_data are read in their row layouts", {
  e <- base_experiment(t_con = c(0, 1, 2), u = c(11, 12, 21, 22, 31, 32), n_observables = 2L,
                       index_observables = 1:2, t_s = c(0, 1, 2),
                       exp_data = c(1, 2, 3, 4, 5, 6))
  got <- record(list(e))
  expect_identical(got$u, list(c(11, 12), c(21, 22), c(31, 32)))
  expect_identical(got$exp_data, list(c(1, 2, 3), c(4, 5, 6)))
  # Fewer than two switching times: empty rows, nothing read from u.
  got <- record(list(base_experiment(t_con = 3, u = numeric(0))),
                model = base_model(x = c(0, 1, 0, 1, 0, 1), n_stimuli = 2L))
  expect_identical(got$u, list(numeric(0), numeric(0)))
})

test_that("R_DURVOmodelAlloc checks its own experiment", {
  expect_error(record(list(base_experiment()), exp_num = 1L),
               "experiment 2 does not exist: \"experiments\" holds 1", fixed = TRUE)
  expect_error(record(list(base_experiment()), exp_num = -1L), "experiment 0 does not exist",
               fixed = TRUE)
  # The experiment's number, one more than the largest int, is formed wide.
  expect_error(record(list(base_experiment()), exp_num = .Machine$integer.max),
               "experiment 2147483648 does not exist: \"experiments\" holds 1", fixed = TRUE)
  expect_error(record(list(base_experiment(), base_experiment(y0 = 1)), exp_num = 1L),
               "experiment 2: \"y0\" has 1 value, the model has 3 states", fixed = TRUE)
  expect_error(record(list(base_experiment()), model = base_model(x = 1)), "model: \"x\"",
               fixed = TRUE)
  expect_error(record(list(base_experiment()), options = list()),
               "rtol field must exist in experimental definition", fixed = TRUE)
})
