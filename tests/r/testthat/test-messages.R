# The fixed messages of missing elements and of the task, in their order.

drop_element <- function(list, name) list[names(list) != name]

test_that("every missing element ends the call with its fixed message", {
  model_cases <- list(n_states = "ERROR", x = "ERROR", n_stimuli = "ERROR",
                      nthreads = "ERROR nthreads must be defined in model")
  for (name in names(model_cases))
    expect_identical(error_text(sim(drop_element(base_model(), name), list(base_experiment()),
                                    base_options())), model_cases[[name]], info = name)

  experiment_cases <- list(
    n_observables = "ERROR", t_s = "ERROR", t_con = "ERROR",
    index_observables = "ERROR field index_observables must exist",
    t_0 = "ERROR field t_0 must exist in experimental definition",
    t_f = "ERROR field t_f must exist in experimental definition",
    y0 = "ERROR field y0 must exist in experimental definition",
    u = "ERROR field u must exist in experimental definition",
    exp_data = "Experimental data  field must exist in experimental definition")
  for (name in names(experiment_cases)) {
    broken <- drop_element(base_experiment(), name)
    for (task in c("sim_CVODES_ODE", "OBS_CVODES_ODE"))
      expect_identical(error_text(sim(base_model(), list(base_experiment(), broken),
                                      base_options(), task)),
                       experiment_cases[[name]], info = name)
  }

  for (name in c("rtol", "atol", "max_step_size", "max_num_steps", "max_error_test_fails"))
    expect_identical(error_text(sim(base_model(), list(base_experiment()),
                                    drop_element(base_options(), name))),
                     paste(name, "field must exist in experimental definition"), info = name)
})

test_that("lookups fail in the order of construction", {
  e <- drop_element(drop_element(base_experiment(), "t_0"), "t_f")
  expect_identical(error_text(sim(base_model(), list(e), base_options())),
                   "ERROR field t_0 must exist in experimental definition")
  # An experiment's elements come before the options, the options before
  # nthreads, nthreads before the task.
  e <- drop_element(base_experiment(), "y0")
  expect_identical(error_text(sim(base_model(), list(e), list(), 42)),
                   "ERROR field y0 must exist in experimental definition")
  expect_identical(error_text(sim(drop_element(base_model(), "nthreads"), list(base_experiment()),
                                  list(), "nothing")),
                   "rtol field must exist in experimental definition")
  expect_identical(error_text(sim(drop_element(base_model(), "nthreads"), list(base_experiment()),
                                  base_options(), "nothing")),
                   "ERROR nthreads must be defined in model")
  # The options are checked while the first experiment is parsed, before a
  # broken second experiment.
  expect_identical(error_text(sim(base_model(), list(base_experiment(), list()),
                                  drop_element(base_options(), "atol"))),
                   "atol field must exist in experimental definition")
  # n_observables (step 2) comes before x (step 3).
  expect_identical(error_text(sim(drop_element(base_model(), "x"),
                                  list(drop_element(base_experiment(), "n_observables")),
                                  base_options())), "ERROR")
})

test_that("only the exact task names are tasks", {
  for (task in c("sim_cvodes_ode", "sim_CVODES_ODE ", "sim_CVODES_ODEs", "SIM_CVODES_ODE",
                 "OBS_CVODES_OD", "", NA_character_))
    expect_identical(error_text(sim(base_model(), list(base_experiment()), base_options(), task)),
                     "A valid task must be provided", info = task)
  # Only the first element names the task.
  expect_type(sim(base_model(), list(base_experiment()), base_options(),
                  c("sim_CVODES_ODE", "OBS_CVODES_ODE")), "double")
})
