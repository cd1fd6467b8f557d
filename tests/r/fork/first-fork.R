# Run by test-fork.R in a fresh R process: forks once before any call has
# started a team, then calls with "nthreads" 4 in the child and afterwards
# in the parent, and saves each call's value with the process's thread count
# before and after it to the file named by the argument.
source(file.path(Sys.getenv("DURVO_TESTTHAT"), "helper-durvo.R"))

threads <- function() {
  status <- readLines("/proc/self/status")
  as.integer(sub("^Threads:\\s*", "", status[startsWith(status, "Threads:")]))
}
experiments <- lapply(1:6, function(i)
  base_experiment(y0 = c(1, 0.1 * i, 0.8), exp_data = matrix(0.05 * i, 4, 3)))
counted_call <- function() {
  before <- threads()
  value <- sim(base_model(nthreads = 4L), experiments, base_options())
  list(value = value, before = before, after = threads())
}

child <- parallel::mccollect(parallel::mcparallel(counted_call()))[[1]]
parent <- counted_call()
saveRDS(list(child = child, parent = parent), commandArgs(trailingOnly = TRUE)[1])
