# A run whose solver cannot get its memory fails with the task's failure
# value, and the process goes on: checked in a child R process whose address
# space is capped (solver-memory-child.R), as a cluster scheduler caps it.
source(file.path(Sys.getenv("DURVO_TESTTHAT"), "helper-durvo.R"))

test_that("solver memory that cannot be had fails the run, not the process", {
  output <- tempfile(fileext = ".rds")
  # A crash shows as the child's exit status, with its output.
  log <- suppressWarnings(system2(file.path(R.home("bin"), "Rscript"),
                                  c("--vanilla", "solver-memory-child.R", output),
                                  stdout = TRUE, stderr = TRUE))
  expect_null(attr(log, "status"), info = paste(log, collapse = "\n"))
  expect_true(file.exists(output))
  if (!file.exists(output)) return()
  result <- readRDS(output)
  small <- result$small
  expect_true(is.finite(small[[1]]) && small[[1]] > 0)
  # Headroom for half the dense Jacobian (the matrix itself cannot be had)
  # and for one and a half (CVODES's copy of it cannot).
  expect_identical(vapply(result$cases, function(r) r$headroom, 0), c(0.5, 1.5))
  for (r in result$cases) {
    info <- paste("headroom", r$headroom)
    expect_identical(r$big[[1]], Inf, info = info)
    # The observables: the initial state at the initial time, NaN where no
    # step got.
    expect_identical(r$big[[2]], list(matrix(c(0.25, NaN), 2, 1)), info = info)
    expect_identical(r$small, small, info = info)
  }
})
