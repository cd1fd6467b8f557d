# Runs the testthat suites against one library build, named by the
# environment (DURVO_LIBRARY, DURVO_VARIANT, DURVO_MEDIANS, DURVO_CONTOUR).
suppressPackageStartupMessages(library(testthat))
here <- commandArgs(trailingOnly = TRUE)[1]
testthat::test_dir(here, reporter = testthat::SummaryReporter$new(show_praise = FALSE),
                   stop_on_failure = TRUE, stop_on_warning = FALSE)
