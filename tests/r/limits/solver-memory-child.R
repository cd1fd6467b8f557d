# Run by test-solver-memory.R as a process of its own, so that a crash cannot
# take the test with it. It caps its own address space a little above what
# it uses, and asks for a chain of species whose dense Jacobian fits there
# once or not at all, but not twice (CVODES copies it at the first step).
# Under each cap: a big call of each task, then the small call again; the
# results go to the file named by the argument.
source(file.path(Sys.getenv("DURVO_TESTTHAT"), "helper-durvo.R"))
output <- commandArgs(trailingOnly = TRUE)[1]

small <- function(task) sim(base_model(), list(base_experiment()), base_options(), task)
tasks <- c("sim_CVODES_ODE", "OBS_CVODES_ODE")
small_before <- lapply(tasks, small)

# Species 0 is held at 1; species s reads species s - 1.
n <- 2500L
x <- c(0, 0, rep(c(1, NA, 0.5, 2, 0, 1, 1), n - 1L))
x[seq(4L, by = 7L, length.out = n - 1L)] <- seq_len(n - 1L) - 1
chain_model <- list(n_states = n, x = x, n_stimuli = n, nthreads = 1L)
chain_experiments <- list(list(n_observables = 1L, t_s = c(0, 1), t_con = c(0, 10),
                               index_observables = n, t_0 = 0, t_f = 1,
                               y0 = c(1, rep(0.25, n - 1L)), u = rep(0, n),
                               exp_data = matrix(0, 2, 1)))
matrix_bytes <- 8 * as.double(n) * n

address_space <- function() {
  status <- readLines("/proc/self/status")
  1024 * as.double(sub("^VmSize:\\s*([0-9]+) kB$", "\\1", grep("^VmSize:", status, value = TRUE)))
}
# The soft limit only, so that it can be lifted again.
cap <- function(bytes) {
  status <- system2("prlimit", c("--pid", Sys.getpid(), sprintf("--as=%s:", bytes)))
  stopifnot(status == 0)
}

cases <- list()
for (headroom in c(0.5, 1.5)) {
  cap(sprintf("%.0f", address_space() + headroom * matrix_bytes))
  big <- lapply(tasks, function(task) sim(chain_model, chain_experiments, base_options(), task))
  small_after <- lapply(tasks, small)
  cap("unlimited")
  cases[[length(cases) + 1L]] <- list(headroom = headroom, big = big, small = small_after)
}
saveRDS(list(small = small_before, cases = cases), output)
