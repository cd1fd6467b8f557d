# The .Call entries are registered with their argument counts: a call with too
# few or too many arguments is R's own error, not a read of whatever the
# registers hold, and the session goes on.

summary_sims <- lapply(1:3, function(l) list(matrix(c(l, 2 * l), 1, 2)))
# Each entry the build carries, with a well-formed argument list.
arity_cases <- Filter(Negate(is.null), list(
  list(name = "sim_logic_ode",
       args = list(base_model(), list(base_experiment()), base_options(), "sim_CVODES_ODE")),
  if (durvo_has_medians)
    list(name = "get_medians_C", args = list(summary_sims, 1L, 2L, 3L, 1L)),
  if (durvo_has_contour)
    list(name = "countour_ts_C", args = list(summary_sims, 5L, 1L, 2L, 3L, 1L))))

call_entry <- function(name, args) do.call(".Call", c(list(name), args))

test_that("the entries are registered with their counts and every name is still found", {
  library_name <- sub("\\.so$", "", basename(durvo_library))
  for (case in arity_cases) {
    expect_true(is.loaded(case$name), info = case$name)
    symbol <- getNativeSymbolInfo(case$name)
    expect_identical(symbol$dll[["name"]], library_name, info = case$name)
    expect_identical(as.integer(symbol$numParameters), length(case$args), info = case$name)
  }
  # Names that are not registered are found as before.
  for (name in c("R_DURVOmodelAlloc", "getListElement", "simulation_task", "sim_obs_task",
                 "allocate_DURVO_model", "durvoRHS"))
    expect_true(is.loaded(name), info = name)
})

test_that("too few or too many arguments end in R's error and the next call works", {
  for (case in arity_cases) {
    n <- length(case$args)
    expected <- call_entry(case$name, case$args)
    for (count in c(0L, n - 1L, n + 1L)) {
      args <- c(case$args, list(1L))[seq_len(count)]
      expect_identical(error_text(call_entry(case$name, args)),
                       sprintf("Incorrect number of arguments (%d), expecting %d for '%s'",
                               count, n, case$name),
                       info = paste(case$name, count))
      expect_identical(call_entry(case$name, case$args), expected,
                       info = paste(case$name, count))
    }
  }
})
