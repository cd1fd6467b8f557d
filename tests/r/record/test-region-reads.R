# Where sim_logic_ode reads the values that only R can give: a test ALTREP
# class counts its region reads and every access to its values made on a
# thread other than R's.
source(file.path(Sys.getenv("DURVO_TESTTHAT"), "helper-durvo.R"))

probe <- function(v) .Call("durvo_thread_probe_wrap", v)
probe_counts <- function() .Call("durvo_thread_probe_counts")

test_that("ALTREP values are read on the calling thread while a team builds the records", {
  plain <- lapply(1:24, function(i)
    base_experiment(t_s = c(0, 0.5, 1, 2) * i, t_f = 2 * i, index_observables = c(3L, 1L, 2L),
                    y0 = c(1, 0.02 * i, 0.8), u = c(0.02 * i, 0.5, 0),
                    exp_data = matrix(0.1 * i, 4, 3)))
  # One probe vector in every experiment, each element in turn.
  keys <- c("index_observables", "t_s", "y0", "t_con", "u", "exp_data")
  probed <- plain
  for (i in seq_along(probed)) {
    key <- keys[(i - 1) %% length(keys) + 1]
    probed[[i]][[key]] <- probe(plain[[i]][[key]])
  }
  for (task in c("sim_CVODES_ODE", "OBS_CVODES_ODE")) {
    expected <- sim(base_model(), plain, base_options(), task)
    xs <- list("ordinary x" = base_x, "probe x" = probe(base_x))
    for (which in names(xs)) {
      info <- paste(task, which)
      probe_counts()
      got <- sim(base_model(x = xs[[which]], nthreads = 4L), probed, base_options(), task)
      counts <- probe_counts()
      expect_identical(got, expected, info = info)
      # At least one read for each experiment's probe vector.
      expect_gte(counts[["region_reads"]], length(probed))
      expect_identical(counts[["elsewhere"]], 0L, info = info)
    }
  }
})
