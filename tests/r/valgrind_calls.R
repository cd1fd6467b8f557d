# Valid and malformed calls of every entry that the library carries, run
# under valgrind's memcheck by valgrind_check.sh. The library and its traits
# come from the environment, as for the testthat suites.
helper <- commandArgs(trailingOnly = TRUE)[1]
source(helper)

expect_error_text <- function(expr) {
  message <- error_text(expr)
  if (is.na(message)) stop("a malformed call ran through")
  cat("error as expected:", message, "\n")
}

e <- base_experiment(exp_data = closed_form(c(0, 0.5, 1, 2)) + 0.01)
failing <- base_experiment(t_s = c(0, 50, 100), exp_data = matrix(0, 3, 3))
experiments <- list(e, base_experiment(n_observables = 2L, index_observables = c(3L, 1L),
                                       exp_data = matrix(0.5, 4, 2)),
                    base_experiment(n_observables = 2L, index_observables = 1L,
                                    exp_data = matrix(0.5, 4, 2)))
stopifnot(abs(sim(base_model(nthreads = 2L), list(e), base_options()) - 12 * 1e-4) < 1e-8)
observed <- sim(base_model(nthreads = 2L), experiments, base_options(), "OBS_CVODES_ODE")
stopifnot(length(observed) == 3)
stopifnot(sim(base_model(), list(e, failing), base_options(max_num_steps = 3L)) == Inf)
invisible(sim(base_model(), list(failing), base_options(max_num_steps = 3L), "OBS_CVODES_ODE"))
invisible(sim(base_model(), list(base_experiment(t_s = c(NaN, 1))), base_options()))

expect_error_text(sim(base_model(), list(e, base_experiment(y0 = 1)), base_options()))
expect_error_text(sim(base_model(x = base_x[1:10]), list(e), base_options()))
expect_error_text(sim(base_model(), list(e, base_experiment(exp_data = 1)), base_options()))
expect_error_text(sim(base_model(), list(e), base_options(), "OBS_CVODES"))
expect_error_text(sim(base_model(nthreads = -1L), list(e), base_options()))
expect_error_text(sim(base_model(), list(e, e[names(e) != "u"]), base_options()))
expect_error_text(sim(base_model(), list(e), list(rtol = 1e-6)))

if (durvo_has_medians) {
  sims <- lapply(1:4, function(l) list(matrix(runif(6), 3, 2), matrix(runif(6), 3, 2)))
  invisible(.Call("get_medians_C", sims, 3L, 2L, 4L, 2L))
  invisible(.Call("get_medians_C", sims, 3L, 2L, 3L, 2L))
  expect_error_text(.Call("get_medians_C", sims, 3L, 3L, 4L, 2L))
  expect_error_text(.Call("get_medians_C", sims, 3L, 2L, 0L, 2L))
}
if (durvo_has_contour) {
  sims <- lapply(1:4, function(l) list(matrix(runif(6), 3, 2), matrix(runif(6), 3, 2)))
  invisible(.Call("countour_ts_C", sims, 5L, 3L, 2L, 4L, 2L))
  expect_error_text(.Call("countour_ts_C", sims, 5L, 3L, 3L, 4L, 2L))
  expect_error_text(.Call("countour_ts_C", list(1), 5L, 3L, 2L, 1L, 1L))
}
cat("valgrind calls done\n")
