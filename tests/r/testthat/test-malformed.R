# Valid calls broken one thing at a time: every variant must end in an R
# error that says what is wrong, and the R process must carry on afterwards.

set_element <- function(list, name, value) {
  list[name] <- list(value)
  list
}

cases <- list()
add_case <- function(label, fragment, call) {
  cases[[length(cases) + 1]] <<- list(label = label, fragment = fragment, call = call)
}
# Each case keeps its own arguments, evaluated when it is added.
call_with <- function(model = base_model(), experiments = list(base_experiment()),
                      options = base_options(), task = "sim_CVODES_ODE") {
  force(model); force(experiments); force(options); force(task)
  function() sim(model, experiments, options, task)
}
with_model <- function(model) call_with(model = model)
with_experiment <- function(e) call_with(experiments = list(base_experiment(), e))
with_options <- function(o) call_with(options = o)

integer_breaks <- list(double = list(3, "must be an integer vector"),
                       character = list("3", "must be an integer vector"),
                       list = list(list(3L), "must be an integer vector"),
                       null = list(NULL, "must be an integer vector"),
                       logical = list(TRUE, "must be an integer vector"),
                       empty = list(integer(0), "is empty"),
                       na = list(NA_integer_, "is NA"))
count_breaks <- c(integer_breaks, list(negative = list(-1L, "is -1; it must be 0 or more")))
double_breaks <- list(integer = list(1L, "must be a double vector"),
                      character = list("1", "must be a double vector"),
                      list = list(list(1), "must be a double vector"),
                      null = list(NULL, "must be a double vector"),
                      logical = list(TRUE, "must be a double vector"))

# The model list's elements.
for (name in c("n_states", "n_stimuli", "nthreads"))
  for (b in names(count_breaks))
    add_case(paste("model", name, b), paste0("model: \"", name, "\" ", count_breaks[[b]][[2]]),
             with_model(set_element(base_model(), name, count_breaks[[b]][[1]])))
for (b in names(double_breaks))
  add_case(paste("model x", b), paste0("model: \"x\" ", double_breaks[[b]][[2]]),
           with_model(set_element(base_model(), "x", double_breaks[[b]][[1]])))
add_case("nthreads too many", "at most 1024 threads", with_model(base_model(nthreads = 100000L)))
add_case("n_stimuli too many", "control rows are supported",
         with_model(base_model(n_stimuli = .Machine$integer.max)))
add_case("n_states above the blocks", "ends before the block of species 4",
         with_model(base_model(n_states = 4L)))

# x walked block by block: cut short at every length, broken counts and indices.
for (n in 0:(length(base_x) - 1))
  add_case(paste("x cut to", n), "model: \"x\"", with_model(base_model(x = base_x[seq_len(n)])))
x_breaks <- list(
  list(1, NaN, "the input count of species 1, is NaN"),
  list(1, Inf, "the input count of species 1, is Inf"),
  list(8, -Inf, "the input count of species 2, is -Inf"),
  list(1, 31, "declares 31 inputs; at most 30"),
  list(8, 1e10, "declares 10000000000 inputs"),
  list(8, 2^31, "declares 2147483648 inputs"),
  list(1, 30, "block of species 1 (30 inputs) takes"),
  list(1, 3, "block of species 1 (3 inputs) takes x[1] to x[19]"),
  list(2, NaN, "the index of input 1 of species 1, is NaN"),
  list(9, 3, "the index of input 1 of species 2, is 3; an input is -2 (off), -1 (on)"),
  list(9, -3, "is -3; an input is"),
  list(9, 1e300, "is 1.0000000000000001e+300"),
  list(9, -Inf, "the index of input 1 of species 2, is -Inf"),
  list(9, NA, "the index of input 1 of species 2, is NaN"))
for (b in x_breaks) {
  x <- base_x
  x[b[[1]]] <- b[[2]]
  add_case(paste("x[", b[[1]], "] =", b[[2]]), b[[3]], with_model(base_model(x = x)))
}

# Control rows and columns that the right-hand side would read.
add_case("n_stimuli below the rows read", "model: \"n_stimuli\" is 0, but",
         with_model(base_model(n_stimuli = 0L)))
# Input inhibition reads the row of state 0 (species 2's input);
# derivative inhibition the rows of species 1 and 2, which have inputs.
rows_read <- if (durvo_variant == "input_inhibition") 1L else 2L
add_case("n_stimuli one short",
         paste0("model: \"n_stimuli\" is ", rows_read - 1L, ", but ",
                if (rows_read == 1L) "input 1 of species 2" else "species 2",
                " reads control row ", rows_read),
         with_model(base_model(n_stimuli = rows_read - 1L)))
for (t_con in list(numeric(0), 5))
  add_case(paste("t_con of length", length(t_con)), "so \"u\" has no control interval",
           with_experiment(base_experiment(t_con = t_con, u = numeric(0))))

# The experiment's elements.
for (b in names(count_breaks))
  add_case(paste("n_observables", b),
           paste0("experiment 2: \"n_observables\" ", count_breaks[[b]][[2]]),
           with_experiment(set_element(base_experiment(), "n_observables",
                                       count_breaks[[b]][[1]])))
for (b in c("double", "character", "list", "null", "logical"))
  add_case(paste("index_observables", b), "experiment 2: \"index_observables\" must be an integer",
           with_experiment(set_element(base_experiment(), "index_observables",
                                       integer_breaks[[b]][[1]])))
for (v in list(c(0L, 1L, 2L), c(1L, 4L, 2L), c(1L, 2L, -3L), c(NA, 1L, 2L), c(1L, 2L, NA)))
  add_case(paste("index_observables", paste(v, collapse = " ")),
           "experiment 2: \"index_observables\"[",
           with_experiment(base_experiment(index_observables = v)))
for (name in c("t_s", "t_con", "t_0", "t_f", "y0", "u", "exp_data"))
  for (b in names(double_breaks))
    add_case(paste(name, b), paste0("experiment 2: \"", name, "\" ", double_breaks[[b]][[2]]),
             with_experiment(set_element(base_experiment(), name, double_breaks[[b]][[1]])))
add_case("t_s empty", "experiment 2: \"t_s\" is empty",
         with_experiment(base_experiment(t_s = numeric(0), exp_data = numeric(0))))
# Two short vectors whose product is a state table past INT_MAX values.
many_states <- list(n_states = 65536L, x = rep(c(0, 1), 65536), n_stimuli = 0L, nthreads = 1L)
many_times <- list(n_observables = 0L, t_s = as.double(seq_len(32769)), t_con = numeric(0),
                   index_observables = integer(0), t_0 = 0, t_f = 1, y0 = numeric(65536),
                   u = numeric(0), exp_data = numeric(0))
add_case("states at output times past a record",
         "experiment 1: \"n_states\" * length of \"t_s\" = 2147549184 is more than a record",
         call_with(model = many_states, experiments = list(many_times)))
add_case("t_0 empty", "experiment 2: \"t_0\" is empty", with_experiment(base_experiment(t_0 = numeric(0))))
add_case("t_f empty", "experiment 2: \"t_f\" is empty", with_experiment(base_experiment(t_f = numeric(0))))
add_case("y0 short", "experiment 2: \"y0\" has 2 values, the model has 3 states",
         with_experiment(base_experiment(y0 = c(1, 0))))
add_case("y0 empty", "experiment 2: \"y0\" has 0 values, the model has 3 states",
         with_experiment(base_experiment(y0 = numeric(0))))
add_case("u short", "experiment 2: \"u\" has 2 values, n_stimuli * (length of \"t_con\" - 1) = 3",
         with_experiment(base_experiment(u = c(0, 0))))
add_case("u short for more intervals", "= 6 are needed",
         with_experiment(base_experiment(t_con = c(0, 1, 2), u = c(0, 0, 0, 0, 0))))
add_case("exp_data short", "experiment 2: \"exp_data\" has 11 values",
         with_experiment(base_experiment(exp_data = numeric(11))))
add_case("exp_data short for more times", "= 15 are needed",
         with_experiment(base_experiment(t_s = 1:5 / 2, exp_data = numeric(12))))
add_case("observables past the data", "\"exp_data\" has 12 values",
         with_experiment(base_experiment(n_observables = 4L, index_observables = c(1L, 2L, 3L, 1L))))

# The options' elements.
for (name in c("rtol", "atol", "max_step_size")) {
  for (b in names(double_breaks))
    add_case(paste(name, b), paste0("options: \"", name, "\" ", double_breaks[[b]][[2]]),
             with_options(set_element(base_options(), name, double_breaks[[b]][[1]])))
  add_case(paste(name, "empty"), paste0("options: \"", name, "\" is empty"),
           with_options(set_element(base_options(), name, numeric(0))))
}
# An NA limit is a value for the integrator (test-tasks.R).
for (name in c("max_num_steps", "max_error_test_fails"))
  for (b in setdiff(names(integer_breaks), "na"))
    add_case(paste(name, b), paste0("options: \"", name, "\" ", integer_breaks[[b]][[2]]),
             with_options(set_element(base_options(), name, integer_breaks[[b]][[1]])))

# The lists themselves and the task.
for (bad in list(1, NULL, "model", TRUE))
  add_case(paste("model is", class(bad)), "\"model\" must be a named list",
           call_with(model = bad))
for (bad in list(1, NULL, "options"))
  add_case(paste("options are", class(bad)), "\"options\" must be a named list",
           call_with(options = bad))
add_case("options without names", "rtol field must exist",
         call_with(options = unname(base_options())))
add_case("model without names", "ERROR", call_with(model = unname(base_model())))
for (bad in list(1, NULL, "experiments", base_experiment()$y0))
  add_case(paste("experiments are", class(bad)), "\"experiments\" must be a list",
           call_with(experiments = bad))
add_case("no experiment", "\"experiments\" is empty", call_with(experiments = list()))
for (bad in list(1, NULL, "e", c(a = 1)))
  add_case(paste("experiment 2 is", class(bad)), "experiment 2 must be a named list",
           call_with(experiments = list(base_experiment(), bad)))
for (bad in list(42, NULL, character(0), list("sim_CVODES_ODE"), TRUE, as.name("sim_CVODES_ODE")))
  add_case(paste("task is", class(bad)), "A valid task must be provided",
           call_with(task = bad))

test_that("the table holds at least 150 malformed calls of sim_logic_ode", {
  expect_gte(length(cases), 150)
})

test_that("every malformed call of sim_logic_ode ends in an R error naming the fault", {
  for (case in cases) {
    message <- error_text(case$call())
    expect_false(is.na(message), info = case$label)
    expect_true(grepl(case$fragment, message, fixed = TRUE),
                info = paste0(case$label, ": got \"", message, "\""))
  }
})

# The summaries.
summary_cases <- list()
add_summary <- function(label, fragment, call) {
  summary_cases[[length(summary_cases) + 1]] <<- list(label = label, fragment = fragment,
                                                      call = call)
}
sims_of <- function(n_sims = 3, n_exps = 2, rows = 4, cols = 2)
  lapply(seq_len(n_sims), function(l) lapply(seq_len(n_exps), function(i)
    matrix(as.double(l + i + seq_len(rows * cols)), rows, cols)))
medians <- function(sims = sims_of(), n_rows = 4L, n_cols = 2L, n_sims = 3L, n_exps = 2L) {
  args <- list(sims, n_rows, n_cols, n_sims, n_exps)
  function() do.call(.Call, c(list("get_medians_C"), args))
}
contour <- function(sims = sims_of(), n_levels = 5L, n_times = 4L, n_species = 2L, n_sims = 3L,
                    n_exps = 2L) {
  args <- list(sims, n_levels, n_times, n_species, n_sims, n_exps)
  function() do.call(.Call, c(list("countour_ts_C"), args))
}

if (durvo_has_medians) {
  for (arg in c("n_rows", "n_cols", "n_sims", "n_exps"))
    for (b in names(count_breaks)) {
      args <- list()
      args[arg] <- list(count_breaks[[b]][[1]])
      add_summary(paste("medians", arg, b), paste0("\"", arg, "\" "), do.call(medians, args))
    }
  add_summary("medians n_sims 0", "\"n_sims\" is 0; it must be 1 or more", medians(n_sims = 0L))
  add_summary("medians sims not a list", "\"sims\" must be a list", medians(sims = 1:3))
  add_summary("medians sims short", "\"sims\" holds 3 results, \"n_sims\" is 4", medians(n_sims = 4L))
  add_summary("medians member not a list", "result 2 of \"sims\" must be a list",
              medians(sims = { s <- sims_of(); s[[2]] <- 1; s }))
  add_summary("medians member short", "result 3 of \"sims\" holds 1 experiments",
              medians(sims = { s <- sims_of(); s[[3]] <- s[[3]][1]; s }))
  add_summary("medians matrix not double", "experiment 2 of result 1 of \"sims\" must be a double",
              medians(sims = { s <- sims_of(); s[[1]][[2]] <- matrix(1L, 4, 2); s }))
  add_summary("medians matrix short", "experiment 1 of result 2 of \"sims\" has 6 values",
              medians(sims = { s <- sims_of(); s[[2]][[1]] <- s[[2]][[1]][1:6]; s }))
  add_summary("medians shape too large", "has 8 values, n_rows * n_cols = 10", medians(n_rows = 5L))
  add_summary("medians product overflow", "is more than a matrix can hold",
              medians(n_rows = 100000L, n_cols = 100000L))
}
if (durvo_has_contour) {
  for (arg in c("n_levels", "n_times", "n_species", "n_sims", "n_exps"))
    for (b in names(count_breaks)) {
      args <- list()
      args[arg] <- list(count_breaks[[b]][[1]])
      add_summary(paste("contour", arg, b), paste0("\"", arg, "\" "), do.call(contour, args))
    }
  add_summary("contour sims not a list", "\"sims\" must be a list", contour(sims = NULL))
  add_summary("contour sims short", "\"sims\" holds 3 results, \"n_sims\" is 5", contour(n_sims = 5L))
  add_summary("contour member short", "holds 0 experiments",
              contour(sims = { s <- sims_of(); s[[1]] <- list(); s }))
  add_summary("contour values short", "n_species * n_times = 9 are needed", contour(n_species = 3L, n_times = 3L))
  add_summary("contour element a string", "must be a double matrix, not a character vector",
              contour(sims = { s <- sims_of(); s[[3]][[2]] <- "x"; s }))
  add_summary("contour product overflow", "is more than a matrix can hold",
              contour(n_levels = 100000L, n_times = 100000L, n_sims = 0L))
}

test_that("every malformed call of the summaries ends in an R error naming the fault", {
  skip_if(length(summary_cases) == 0, "this build has no summary entries")
  for (case in summary_cases) {
    message <- error_text(case$call())
    expect_false(is.na(message), info = case$label)
    expect_true(grepl(case$fragment, message, fixed = TRUE),
                info = paste0(case$label, ": got \"", message, "\""))
  }
})

test_that("the process carries on after all those errors", {
  e <- base_experiment()
  expect_equal(sim(base_model(), list(e), base_options(), "OBS_CVODES_ODE")[[1]],
               closed_form(e$t_s), tolerance = 1e-7)
})
