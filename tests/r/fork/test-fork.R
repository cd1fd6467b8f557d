# Calls in processes forked by parallel::mclapply, after the parent has run
# a team of threads, and a fork before any call. A hang here is caught by
# the CTest timeout.
source(file.path(Sys.getenv("DURVO_TESTTHAT"), "helper-durvo.R"))

experiments <- lapply(1:6, function(i)
  base_experiment(y0 = c(1, 0.1 * i, 0.8), exp_data = matrix(0.05 * i, 4, 3)))

in_children <- function(f) parallel::mclapply(1:2, function(i) f(), mc.cores = 2)

test_that("forked children return the parent's values bit for bit", {
  team <- base_model(nthreads = 4L)
  lsq <- sim(team, experiments, base_options())
  obs <- sim(team, experiments, base_options(), "OBS_CVODES_ODE")
  expect_true(is.finite(lsq) && lsq > 0)
  # 0 leaves the team size to the runtime, which is no safer in a child.
  for (nthreads in c(4L, 0L)) {
    model <- base_model(nthreads = nthreads)
    expect_identical(in_children(function() sim(model, experiments, base_options())),
                     list(lsq, lsq), info = paste("nthreads", nthreads))
    expect_identical(in_children(function()
                       sim(model, experiments, base_options(), "OBS_CVODES_ODE")),
                     list(obs, obs), info = paste("nthreads", nthreads))
  }
  # The parent keeps its team and its value.
  expect_identical(sim(team, experiments, base_options()), lsq)
})

test_that("a fork after the library was unloaded and loaded again", {
  mapped_path <- normalizePath(durvo_library)
  mapped <- function() any(grepl(mapped_path, readLines("/proc/self/maps"), fixed = TRUE))
  team <- base_model(nthreads = 4L)
  lsq <- sim(team, experiments, base_options())
  dyn.unload(durvo_library)
  # Otherwise the fork below would not show a handler left behind.
  expect_false(mapped())
  # A child that crashed in fork() delivers no result.
  pids <- unlist(in_children(function() Sys.getpid()))
  expect_length(pids, 2)
  expect_false(any(pids == Sys.getpid()))
  dyn.load(durvo_library)
  expect_identical(sim(team, experiments, base_options()), lsq)
  expect_identical(in_children(function() sim(team, experiments, base_options())),
                   list(lsq, lsq))
})

test_that("a fork before the first call: the child runs alone, the parent keeps its team", {
  # In a fresh R process (first-fork.R). Both OpenMP runtimes keep a finished
  # team's threads parked, so a call that ran on a team leaves the process
  # with more threads than before it; a forked child runs its loops on the
  # calling thread alone, marked at the fork even though nothing was called
  # before it, and the parent is not marked.
  saved <- tempfile(fileext = ".rds")
  status <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", "first-fork.R", saved),
                    timeout = 60)
  expect_identical(status, 0L)
  got <- readRDS(saved)
  expect_identical(got$child$after, got$child$before)
  expect_gt(got$parent$after, got$parent$before)
  expect_identical(got$child$value, got$parent$value)
  expect_identical(got$parent$value, sim(base_model(), experiments, base_options()))
})
