# An input coded INPUT_ON (-1) or INPUT_OFF (-2) still takes three places in
# "x"; its threshold and exponent are never read, whatever they hold.

# Species 0: INPUT_ON, table (0, 1), tau 1; species 1: INPUT_OFF, table
# (0.25, 1), tau 2; species 2: INPUT_OFF and state 0, table (0.1, 0.3, 0.6,
# 0.9), tau 1.5. k and n of the coded inputs are given.
input_code_x <- function(k, n) {
  c(1, -1, k, n, 0, 1, 1,
    1, -2, k, n, 0.25, 1, 2,
    2, -2, k, n, 0, 0.5, 2, 0.1, 0.3, 0.6, 0.9, 1.5)
}
input_code_experiment <- function() {
  base_experiment(t_s = c(0, 0.3, 1, 2.5), y0 = c(0.2, 0.9, 0.4), u = c(0, 0, 0),
                  exp_data = matrix(0.5, 4, 3))
}

test_that("INPUT_ON and INPUT_OFF entries ignore their k and n, NaN included", {
  e <- input_code_experiment()
  reference <- sim(base_model(x = input_code_x(0.5, 2)), list(e), base_options(),
                   "OBS_CVODES_ODE")[[1]]
  # Species 0 rises towards 1 and species 1 falls towards 0.25 exactly as
  # activations of 1 and 0 make them.
  expect_equal(reference[, 1], 1 - 0.8 * exp(-e$t_s), tolerance = 1e-7)
  expect_equal(reference[, 2], 0.25 + 0.65 * exp(-2 * e$t_s), tolerance = 1e-7)
  reference_lsq <- sim(base_model(x = input_code_x(0.5, 2)), list(e), base_options())
  expect_true(is.finite(reference_lsq))

  cases <- list(c(NaN, NaN), c(NA, NA), c(NaN, 2), c(0.5, NaN), c(Inf, -Inf),
                c(0, 0), c(-1, 0.5), c(1e308, -1e308))
  for (kn in cases) {
    model <- base_model(x = input_code_x(kn[1], kn[2]))
    label <- sprintf("k %s, n %s", kn[1], kn[2])
    expect_identical(sim(model, list(e), base_options(), "OBS_CVODES_ODE")[[1]], reference,
                     label = label)
    expect_identical(sim(model, list(e), base_options()), reference_lsq, label = label)
  }
})
