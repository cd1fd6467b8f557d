# Teams larger than the process can start: each call runs in a child R
# process under an address-space limit that cannot hold a stack for every
# thread asked for, and returns the one-thread results bit for bit, with
# nothing on the standard error stream. A crash shows as the child's status.
source(file.path(Sys.getenv("DURVO_TESTTHAT"), "helper-durvo.R"))

child_script <- file.path(Sys.getenv("DURVO_LIMITS"), "thread-limit-child.R")

experiments_of <- function(n) lapply(seq_len(n), function(i)
  base_experiment(y0 = c(1, i / n, 0.8), exp_data = matrix(i / n, 4, 3)))

both_tasks <- function(model, experiments)
  list(lsq = sim(model, experiments, base_options()),
       obs = sim(model, experiments, base_options(), "OBS_CVODES_ODE"))

# The child's results (NULL if it saved none), status and error output.
in_limited_child <- function(model, experiments, limit_kb, env) {
  input <- tempfile(fileext = ".rds")
  output <- tempfile(fileext = ".rds")
  errors <- tempfile(fileext = ".txt")
  on.exit(unlink(c(input, output, errors)))
  saveRDS(list(model = model, experiments = experiments, options = base_options()), input)
  command <- paste("ulimit -v", limit_kb, "&& exec env", env,
                   shQuote(file.path(R.home("bin"), "Rscript")), "--vanilla",
                   shQuote(child_script), shQuote(input), shQuote(output))
  status <- system2("bash", c("-c", shQuote(command)), stdout = FALSE, stderr = errors)
  list(values = if (file.exists(output)) readRDS(output), status = status,
       errors = readLines(errors))
}

test_that("a team larger than the process can start gives the one-thread results", {
  # experiments, "nthreads", address-space limit in kB, environment of the child
  cases <- list(list(1, 1L, 3000000L, ""), list(1, 400L, 3000000L, ""),
                list(1, 1024L, 3000000L, ""),
                list(64, 1L, 3000000L, ""), list(64, 400L, 3000000L, ""),
                list(64, 1024L, 3000000L, ""),
                list(1024, 1024L, 3000000L, ""),
                # 0: the runtime's choice, here one thread per experiment
                list(1024, 0L, 3000000L, "OMP_NUM_THREADS=1024"),
                list(64, 8L, 3000000L, "OMP_THREAD_LIMIT=3"),
                list(64, 1024L, 3000000L, "OMP_STACKSIZE=256M"),
                # room for a few threads beside R
                list(64, 1024L, 800000L, ""))
  references <- list()
  for (case in cases) {
    n <- case[[1]]
    info <- sprintf("%d experiments, nthreads %d, ulimit -v %d %s", n, case[[2]], case[[3]],
                    case[[4]])
    experiments <- experiments_of(n)
    key <- as.character(n)
    if (is.null(references[[key]]))
      references[[key]] <- both_tasks(base_model(nthreads = 1L), experiments)
    child <- in_limited_child(base_model(nthreads = case[[2]]), experiments, case[[3]], case[[4]])
    expect_identical(child$status, 0L, info = paste(c(info, child$errors), collapse = "\n"))
    expect_identical(child$errors, character(), info = info)
    expect_identical(child$values, references[[key]], info = info)
  }
})
