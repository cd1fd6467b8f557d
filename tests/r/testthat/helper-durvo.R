# The library under test and the model the suites share.
durvo_library <- Sys.getenv("DURVO_LIBRARY")
durvo_variant <- Sys.getenv("DURVO_VARIANT")
durvo_has_medians <- Sys.getenv("DURVO_MEDIANS") == "1"
durvo_has_contour <- Sys.getenv("DURVO_CONTOUR") == "1"
stopifnot(file.exists(durvo_library),
          durvo_variant %in% c("input_inhibition", "derivative_inhibition"))
if (!is.loaded("sim_logic_ode")) dyn.load(durvo_library)

sim <- function(model, experiments, options, task = "sim_CVODES_ODE")
  .Call("sim_logic_ode", model, experiments, options, task)

# Three species:
#   0: one input INPUT_ON, table (0, 1), tau 1; starts at 1 and stays there
#   1: one input, state 0 (k 0.5, n 2), table (0, 1), tau 2
#   2: no inputs, tau 0.5
base_x <- c(1, -1, 0.5, 2, 0, 1, 1,
            1, 0, 0.5, 2, 0, 1, 2,
            0, 0.5)
base_model <- function(...) {
  m <- list(n_states = 3L, x = base_x, n_stimuli = 3L, nthreads = 1L)
  modifyList(m, list(...))
}
# Ordinary vectors only (no 1:3): their values are copied on the team's
# threads; the parsing suite mixes in ALTREP vectors on purpose.
base_experiment <- function(...) {
  e <- list(n_observables = 3L, t_s = c(0, 0.5, 1, 2), t_con = c(0, 10),
            index_observables = c(1L, 2L, 3L), t_0 = 0, t_f = 2, y0 = c(1, 0, 0.8),
            u = c(0.5, 0.5, 0), exp_data = matrix(0, 4, 3))
  modifyList(e, list(...))
}
base_options <- function(...) {
  o <- list(rtol = 1e-10, atol = 1e-12, max_step_size = 1, max_num_steps = 100000L,
            max_error_test_fails = 50L)
  modifyList(o, list(...))
}

norm_hill <- function(x, n, k) (k^n + 1) * (x^n / (x^n + k^n))

# States of the base model in closed form, one column per species.
closed_form <- function(t, y0 = c(1, 0, 0.8), u = c(0.5, 0.5, 0), variant = durvo_variant) {
  stopifnot(y0[1] == 1)
  if (variant == "input_inhibition") {
    a <- min(max(norm_hill((1 - u[1]) * 1, 2, 0.5), 0), 1)
    cbind(1, a + (y0[2] - a) * exp(-2 * t), y0[3] * exp(-0.5 * t))
  } else {
    a <- norm_hill(1, 2, 0.5)
    cbind(1, a + (y0[2] - a) * exp(-2 * (1 - u[2]) * t), y0[3] + 0 * t)
  }
}

# The condition message of an R error, or NA when expr ran through.
error_text <- function(expr) {
  tryCatch({ force(expr); NA_character_ }, error = function(e) conditionMessage(e))
}
