# The R-layer benchmark's R half: calls sim_logic_ode on the case that
# bench_r_inputs wrote, through bench_velotra.so, whose wrapped evaluation
# tells how much of each call eval_DURVO_problem_LSQ took; the rest is the R
# layer (checks, records, problem, result). Also prints bench_r_inputs'
# direct timings of the evaluation for comparison.
#
#   Rscript bench_r_layer.R <bench_velotra.so> <inputs.R> <direct timings> [seconds]
arguments <- commandArgs(trailingOnly = TRUE)
budget <- if (length(arguments) >= 4) as.numeric(arguments[4]) else 3
dyn.load(arguments[1])
source(arguments[2])
direct <- read.table(text = gsub("[a-z_]+=", "", grep("^direct", readLines(arguments[3]),
                                                      value = TRUE)),
                     col.names = c("what", "nthreads", "seconds", "lsq"),
                     colClasses = c("character", "integer", "numeric", "character"))

options <- list(rtol = 1e-8, atol = 1e-8, max_step_size = .Machine$double.xmax,
                max_num_steps = 1000000L, max_error_test_fails = 50L)
model <- function(nthreads) list(n_states = bench_n_states, x = bench_x,
                                 n_stimuli = bench_n_states, nthreads = nthreads)
now <- function() .Call("bench_r_probe_now")

# Per call: its whole time and the time inside the evaluation; medians.
measure <- function(threads, task) {
  call <- function() .Call("sim_logic_ode", model(threads), bench_experiments, options, task)
  call()
  whole <- numeric(0)
  inside <- numeric(0)
  building <- numeric(0)
  releasing <- numeric(0)
  result <- numeric(0)
  start <- now()
  invisible(.Call("bench_r_probe_take"))
  repeat {
    t0 <- now()
    value <- call()
    whole <- c(whole, now() - t0)
    taken <- .Call("bench_r_probe_take")
    inside <- c(inside, taken[1])
    building <- c(building, taken[2])
    result <- c(result, taken[3])
    releasing <- c(releasing, taken[4])
    if (now() - start >= budget && length(whole) >= 5) break
  }
  layer <- whole - inside
  own <- layer - building - releasing
  list(value = value, whole = median(whole), layer = median(layer),
       share = median(layer / whole), building = median(building),
       releasing = median(releasing), result = median(result),
       own = median(own), own_share = median(own / whole), calls = length(whole))
}

cat(sprintf("sim_logic_ode from R: %d experiments, %d species, %d parameters (velotra build)\n",
            length(bench_experiments), bench_n_states, length(bench_x)))
checks <- {
  f <- function() try(.Call("sim_logic_ode", model(1L), bench_experiments, options, "no task"),
                      silent = TRUE)
  f()
  t0 <- now()
  for (i in 1:200) f()
  (now() - t0) / 200
}
cat(sprintf("  checks of all lists (a call that ends at the task): %.1f us\n", checks * 1e6))
for (row in seq_len(nrow(direct))) {
  threads <- direct$nthreads[row]
  lsq <- measure(threads, "sim_CVODES_ODE")
  obs <- measure(threads, "OBS_CVODES_ODE")
  cat(sprintf("  nthreads %d: eval_DURVO_problem_LSQ called directly %.2f ms\n", threads,
              direct$seconds[row] * 1e3))
  for (task in list(list("sim_CVODES_ODE", lsq), list("OBS_CVODES_ODE", obs)))
    with(task[[2]], cat(sprintf(paste0(
      "    %s: %.2f ms per call (%d calls); outside the evaluation %.1f us = %.2f%%,\n",
      "      of which building the records (copies included) %.1f us, releasing them %.1f us;\n",
      "      checks and result %.1f us = %.2f%%, of which the result %.1f us\n"),
      task[[1]], whole * 1e3, calls, layer * 1e6, 100 * share, building * 1e6, releasing * 1e6,
      own * 1e6, 100 * own_share, result * 1e6)))
  cat(sprintf("    LSQ %s the direct evaluation's\n",
              if (identical(sprintf("%.17g", lsq$value), direct$lsq[row])) "bitwise equal to"
              else "DIFFERENT from"))
}
