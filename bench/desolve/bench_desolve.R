# Side by side: sim_logic_ode (velotra build) against deSolve with the same
# right-hand side compiled in C (desolve_logic_rhs.c), one experiment per
# deSolve call from R, on the cases that bench_desolve_inputs wrote.
#
#   Rscript bench_desolve.R <velotra.so> <desolve_logic_rhs.so> <cases.R> [seconds]
suppressPackageStartupMessages(library(deSolve))
arguments <- commandArgs(trailingOnly = TRUE)
budget <- if (length(arguments) >= 4) as.numeric(arguments[4]) else 2
dyn.load(arguments[1])
dyn.load(arguments[2])
rhs_dll <- sub("\\.so$", "", basename(arguments[2]))
source(arguments[3])

rtol <- 1e-6
atol <- 1e-8
options <- list(rtol = rtol, atol = atol, max_step_size = .Machine$double.xmax,
                max_num_steps = 1000000L, max_error_test_fails = 50L)

durvo <- function(case, nthreads, task = "OBS_CVODES_ODE")
  .Call("sim_logic_ode", list(n_states = case$n_states, x = case$x,
                              n_stimuli = case$n_states, nthreads = nthreads),
        case$experiments, options, task)

desolve <- function(case, method)
  lapply(case$experiments, function(e)
    ode(y = e$y0, times = e$t_s, func = "derivs", parms = NULL, dllname = rhs_dll,
        initfunc = NULL, rpar = c(case$x, e$u), ipar = length(case$x), rtol = rtol,
        atol = atol, method = method, maxsteps = 100000L))

# Seconds per call: the fastest of 5 rounds, each the mean over at least a
# fifth of the budget and 2 calls (the clocks tick in milliseconds). One-thread
# calls are timed by the process's processor time, which other load on the
# machine does not stretch as it does the wall clock; a team is timed by the
# wall clock. The fastest round is the one least disturbed.
clock <- function(kind) {
  t <- proc.time()
  if (kind == "cpu") t[["user.self"]] + t[["sys.self"]] else t[["elapsed"]]
}
seconds <- function(f, kind = "cpu") {
  f()
  best <- Inf
  for (round in 1:5) {
    calls <- 0
    start <- clock(kind)
    repeat {
      f()
      calls <- calls + 1
      elapsed <- clock(kind) - start
      if (elapsed >= budget / 5 && calls >= 2) break
    }
    best <- min(best, elapsed / calls)
  }
  best
}

# Largest difference between the library's observables (every species) and
# deSolve's states, over all experiments and output times; NA if a deSolve
# run stopped early.
difference <- function(observables, outputs) {
  worst <- 0
  for (i in seq_along(outputs)) {
    states <- unname(outputs[[i]][, -1, drop = FALSE])
    if (nrow(states) != nrow(observables[[i]])) return(NA)
    worst <- max(worst, abs(observables[[i]] - states))
  }
  worst
}

cat(sprintf("Load average before the run: %s\n",
            paste(strsplit(readLines("/proc/loadavg"), " ")[[1]][1:3], collapse = " ")))
main <- desolve_cases$main
n_exp <- length(main$experiments)
cat(sprintf(paste0("Case: random %d-species logic network, %d experiments, %d output times, ",
                   "rtol %g, atol %g, input inhibition, OBS_CVODES_ODE\n"),
            main$n_states, n_exp, length(main$experiments[[1]]$t_s), rtol, atol))
# Everything on one thread first: after a team has run, its idle threads may
# spin for a while and would count as processor time.
one <- seconds(function() durvo(main, 1L))
lsoda_time <- seconds(function() desolve(main, "lsoda"))
bdf_time <- seconds(function() desolve(main, "bdf"))
sizes <- c("species10", "species30", "species100", "species200")
costs <- lapply(sizes, function(name) {
  case <- desolve_cases[[name]]
  n <- length(case$experiments)
  c(case$n_states, seconds(function() durvo(case, 1L)) / n,
    seconds(function() desolve(case, "lsoda")) / n, seconds(function() desolve(case, "bdf")) / n)
})
# The speed-up compares wall clocks of the two team sizes in alternating
# rounds, so that both see the same state of the machine.
team_seconds <- function() {
  durvo(main, 1L)
  durvo(main, 8L)
  best <- c(Inf, Inf)
  for (round in 1:5)
    for (k in 1:2) {
      threads <- c(1L, 8L)[k]
      calls <- 0
      start <- clock("elapsed")
      repeat {
        durvo(main, threads)
        calls <- calls + 1
        elapsed <- clock("elapsed") - start
        if (elapsed >= budget / 10 && calls >= 2) break
      }
      best[k] <- min(best[k], elapsed / calls)
    }
  best
}
teams <- team_seconds()
eight <- teams[2]

cat(sprintf("  %-44s %9.2f ms  %6.3f\n", "this library, 1 thread", one * 1e3, 1))
cat(sprintf("  %-44s %9.2f ms  %6.3f  (speed-up %.2f over %.2f ms at 1 thread, wall clock)\n",
            "this library, 8 threads", eight * 1e3, eight / one, teams[1] / eight, teams[1] * 1e3))
cat(sprintf("  %-44s %9.2f ms  %6.3f  (library 1 thread / lsoda = %.3f)\n",
            "deSolve lsoda, compiled C", lsoda_time * 1e3, lsoda_time / one, one / lsoda_time))
cat(sprintf("  %-44s %9.2f ms  %6.3f  (library 1 thread / bdf = %.3f)\n",
            "deSolve bdf, compiled C", bdf_time * 1e3, bdf_time / one, one / bdf_time))
cat("  (times per call over all experiments; last column relative to the library at 1 thread)\n")
observables <- durvo(main, 1L)
cat(sprintf("  agreement: max |library - lsoda| = %.3g, max |library - bdf| = %.3g\n",
            difference(observables, desolve(main, "lsoda")),
            difference(observables, desolve(main, "bdf"))))
cat(sprintf("  8-thread observables bitwise equal to 1 thread: %s\n",
            identical(observables, durvo(main, 8L))))

cat("Cost per experiment, 1 thread (ms, processor time):\n")
cat(sprintf("  %8s %12s %12s %12s\n", "species", "library", "lsoda", "bdf"))
for (row in costs)
  cat(sprintf("  %8d %12.3f %12.3f %12.3f\n", as.integer(row[1]), row[2] * 1e3, row[3] * 1e3,
              row[4] * 1e3))
