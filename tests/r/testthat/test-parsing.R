# How the entry reads the lists: names, index conversion and table layouts.

obs <- function(experiments, model = base_model(), options = base_options())
  sim(model, experiments, options, "OBS_CVODES_ODE")

test_that("index_observables is converted from state numbers and read up to n_observables", {
  e <- base_experiment(y0 = c(1, 0.25, 0.5))
  full <- obs(list(e))[[1]]
  swapped <- obs(list(modifyList(e, list(n_observables = 2L, index_observables = c(2L, 1L),
                                         exp_data = matrix(0, 4, 2)))))[[1]]
  expect_identical(swapped, full[, c(2, 1)])
  # A third value past n_observables is not read, even when it is no state.
  longer <- obs(list(modifyList(e, list(n_observables = 2L, index_observables = c(3L, 1L, 99L),
                                        exp_data = matrix(0, 4, 2)))))[[1]]
  expect_identical(longer, full[, c(3, 1)])
  # The same state may be observed twice.
  twice <- obs(list(modifyList(e, list(index_observables = c(2L, 2L, 2L)))))[[1]]
  expect_identical(twice, full[, c(2, 2, 2)])
})

test_that("too few index_observables leave the observables to the empty hook", {
  e <- base_experiment(n_observables = 2L, index_observables = 1L, exp_data = matrix(0, 4, 2))
  got <- obs(list(e))[[1]]
  expect_equal(dim(got), c(4L, 2L))
  expect_true(all(is.nan(got)))
  expect_identical(sim(base_model(), list(e), base_options()), Inf)
  e$exp_data[] <- NaN
  expect_identical(sim(base_model(), list(e), base_options()), 0)
})

test_that("u is read row after row of control intervals, and only column 0 matters", {
  # u (a, b, c, d, e, f) with 3 control rows and 3 switching times: row 0 is
  # (a, b), row 1 (c, d), row 2 (e, f); the right-hand side reads a, c, e.
  e <- base_experiment(t_con = c(0, 1, 10))
  e$u <- c(0.5, 0.9, 0.25, 0.75, 0, 0)
  got <- obs(list(e))[[1]]
  expect_equal(got, closed_form(e$t_s, u = c(0.5, 0.25, 0)), tolerance = 1e-7)
  # Changing only the second intervals changes nothing.
  e$u <- c(0.5, 0.1, 0.25, 0.05, 0, 0.3)
  expect_equal(obs(list(e))[[1]], got, tolerance = 1e-9)
  # An R matrix with one row per interval and one column per control row
  # has exactly this order.
  e$u <- cbind(c(0.5, 0.9), c(0.25, 0.75), c(0, 0))
  expect_equal(obs(list(e))[[1]], got, tolerance = 1e-9)
})

test_that("exp_data is read observable after observable, each over the output times", {
  e <- base_experiment(n_observables = 2L, index_observables = c(2L, 3L), t_s = c(0.5, 1, 1.5))
  data <- c(0.1, 0.2, 0.3, 0.4, 0.5, 0.6)
  e$exp_data <- data
  simulated <- obs(list(e))[[1]]
  expect_equal(sim(base_model(), list(e), base_options()),
               sum((simulated - matrix(data, 3, 2))^2), tolerance = 1e-12)
  # Values past n_observables * n_times are not read.
  e$exp_data <- c(data, 100, 200)
  expect_equal(sim(base_model(), list(e), base_options()),
               sum((simulated - matrix(data, 3, 2))^2), tolerance = 1e-12)
})

test_that("the first of two equal names wins and other names are ignored", {
  e <- base_experiment()
  doubled <- c(list(y0 = c(1, 0.4, 0.4)), e, list(unused = "anything", y0 = c(1, 0, 0)))
  expect_identical(obs(list(doubled))[[1]][1, ], c(1, 0.4, 0.4))
  model <- c(list(nthreads = 2L, colour = "red"), base_model())
  expect_identical(obs(list(e), model = model), obs(list(e)))
  options <- c(list(rtol = 1e-3), base_options())
  expect_false(identical(obs(list(e), options = options), obs(list(e))))
  # The outer list's names are not read.
  expect_identical(obs(list(first = e, second = e)), obs(list(e, e)))
})

test_that("t_f is required but not used, and u is required without switching times", {
  e <- base_experiment(t_f = 1e9)
  expect_identical(obs(list(e)), obs(list(base_experiment())))
  # No control is read by a model whose only inputs are INPUT_ON and
  # INPUT_OFF (input inhibition) or that has no inputs at all.
  model <- base_model(n_states = 1L, n_stimuli = 0L, x = c(0, 0.5))
  e1 <- base_experiment(n_observables = 1L, index_observables = 1L, y0 = 0.8, t_con = numeric(0),
                        u = numeric(0), exp_data = matrix(0, 4, 1))
  got <- obs(list(e1), model = model)[[1]]
  expected <- if (durvo_variant == "input_inhibition") 0.8 * exp(-0.5 * e1$t_s) else rep(0.8, 4)
  expect_equal(got[, 1], expected, tolerance = 1e-7)
})

test_that("extra entries of x after the last block are not read", {
  e <- base_experiment()
  expect_identical(obs(list(e), model = base_model(x = c(base_x, 7, NaN, -99))), obs(list(e)))
})

test_that("a call mixing ALTREP and ordinary vectors gives each experiment its own values", {
  # The team copies the values of ordinary vectors into the records, the
  # calling thread those of ALTREP vectors: every experiment must still get
  # its own values, with any team size, and each element must be copied when
  # it is the only ALTREP vector of its experiment. R's wrapper keeps the
  # values but is an ALTREP vector. None of the values below is a record's
  # default, and each one read changes the results: the second switching
  # time restarts the integrator, the controls are read in the first column.
  altrep <- function(v) .Internal(wrap_meta(v, 0L, 0L))
  ordinary <- function(i) base_experiment(t_s = c(0, 0.5, 1, 2) * i, t_f = 2 * i,
                                          index_observables = c(3L, 1L, 2L),
                                          y0 = c(1, 0.05 * i, 0.8), t_con = c(0, 0.7, 10),
                                          u = c(0.05 * i, 0.9, 0.5, 0.1, 0, 0.6),
                                          exp_data = matrix(0.1 * i, 4, 3))
  experiments <- list()
  for (key in c("index_observables", "t_s", "y0", "t_con", "u", "exp_data")) {
    i <- length(experiments) + 1
    wrapped <- ordinary(i + 1)
    wrapped[[key]] <- altrep(wrapped[[key]])
    experiments <- c(experiments, list(ordinary(i), wrapped))
  }
  compact <- ordinary(13)
  compact$t_s <- as.numeric(1:4)
  compact$t_f <- 4
  experiments <- c(experiments, list(compact))
  copies <- lapply(experiments, function(e)
    lapply(e, function(v) if (is.integer(v)) v + 0L else v + 0))
  alone <- unlist(lapply(copies, function(e) obs(list(e))), recursive = FALSE)
  for (threads in c(1L, 4L)) {
    for (x in list(base_x, altrep(base_x))) {
      model <- base_model(x = x, nthreads = threads)
      expect_identical(obs(experiments, model = model), alone, info = threads)
      expect_identical(sim(model, experiments, base_options()),
                       sim(base_model(), copies, base_options()), info = threads)
    }
  }
})

test_that("counts and indices in x truncate toward zero", {
  # 1.9 inputs is one input; index -1.5 is INPUT_ON and -0.5 is state 0.
  x <- base_x
  x[1] <- 1.9
  x[2] <- -1.5
  x[9] <- -0.5
  x[15] <- -0.9
  e <- base_experiment()
  expect_identical(obs(list(e), model = base_model(x = x)), obs(list(e)))
})

test_that("compact R vectors (1:3, as.numeric(0:3)) are read like ordinary ones", {
  compact <- base_experiment(index_observables = 1:3, t_s = as.numeric(0:3),
                             exp_data = as.numeric(1:12))
  ordinary <- base_experiment(index_observables = c(1L, 2L, 3L), t_s = c(0, 1, 2, 3),
                              exp_data = c(1:12 + 0))
  expect_identical(sim(base_model(), list(compact), base_options()),
                   sim(base_model(), list(ordinary), base_options()))
  expect_identical(sim(base_model(x = as.numeric(base_x)), list(compact), base_options(),
                       "OBS_CVODES_ODE"),
                   sim(base_model(), list(ordinary), base_options(), "OBS_CVODES_ODE"))
  # A compact x: one species without inputs, whose tau of 1 input inhibition
  # reads.
  one <- base_experiment(n_observables = 1L, index_observables = 1L, y0 = 0.8,
                         t_con = numeric(0), u = numeric(0), exp_data = matrix(0, 4, 1))
  plain <- obs(list(one), model = base_model(n_states = 1L, n_stimuli = 0L, x = c(0, 1)))
  expect_identical(obs(list(one), model = base_model(n_states = 1L, n_stimuli = 0L,
                                                     x = as.double(0:1))), plain)
  if (durvo_variant == "input_inhibition")
    expect_false(identical(plain, obs(list(one), model = base_model(n_states = 1L, n_stimuli = 0L,
                                                                    x = c(0, 2)))))
  expect_identical(error_text(sim(base_model(x = as.double(1:16)), list(ordinary), base_options())),
                   error_text(sim(base_model(x = 1:16 + 0), list(ordinary), base_options())))
})
