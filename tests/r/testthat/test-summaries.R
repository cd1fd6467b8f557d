# get_medians_C and countour_ts_C, in the builds that carry them.

test_that("the build carries exactly its summary entries", {
  expect_identical(is.loaded("get_medians_C"), durvo_has_medians)
  expect_identical(is.loaded("quick_select"), durvo_has_medians)
  expect_identical(is.loaded("countour_ts_C"), durvo_has_contour)
})

medians_of <- function(sims, n_rows, n_cols, n_sims = length(sims), n_exps = length(sims[[1]]))
  .Call("get_medians_C", sims, as.integer(n_rows), as.integer(n_cols), as.integer(n_sims),
        as.integer(n_exps))

# One experiment of 1 x 1 matrices holding the given values in member order.
single <- function(values) lapply(values, function(v) list(matrix(v, 1, 1)))

test_that("medians match R's median for values without NaN", {
  skip_if_not(durvo_has_medians)
  set.seed(4)
  for (n_sims in 1:7) {
    sims <- lapply(seq_len(n_sims), function(l)
      list(matrix(runif(12), 4, 3), matrix(round(runif(12) * 4), 4, 3)))
    got <- medians_of(sims, 4, 3)
    expect_null(names(got))
    for (i in 1:2) {
      expected <- apply(simplify2array(lapply(sims, `[[`, i)), c(1, 2), median)
      expect_identical(got[[i]], expected, info = paste(n_sims, "results, experiment", i))
    }
  }
})

test_that("medians of odd and even counts, NaN taken where the selection places it", {
  skip_if_not(durvo_has_medians)
  cases <- list(list(c(3, 1, 4, 2), 2.5), list(c(5, 5, 1), 5), list(1:6 + 0, 3.5),
                list(7, 7), list(c(2, 9), 5.5), list(c(NaN, 1, 2), 2), list(c(1, NaN, 2), 1),
                list(c(1, 2, NaN, 3), NaN))
  for (case in cases)
    expect_identical(medians_of(single(case[[1]]), 1, 1)[[1]][1, 1], case[[2]],
                     info = paste(case[[1]], collapse = " "))
})

test_that("medians of empty shapes are empty", {
  skip_if_not(durvo_has_medians)
  expect_identical(medians_of(single(1:3 + 0), 1, 1, n_exps = 0), list())
  sims <- lapply(1:3, function(l) list(matrix(0, 0, 2), matrix(0, 3, 0)))
  got <- medians_of(sims, 0, 2)
  expect_equal(lapply(got, dim), list(c(0L, 2L), c(0L, 2L)))
  # Longer matrices than the counts say are read with the given shape.
  sims <- lapply(1:3, function(l) list(matrix(as.double(l:(l + 5)), 3, 2)))
  expect_identical(medians_of(sims, 2, 2)[[1]], matrix(c(2, 3, 4, 5), 2, 2))
})

contour_of <- function(sims, n_levels, n_times, n_species, n_sims = length(sims),
                       n_exps = length(sims[[1]]))
  .Call("countour_ts_C", sims, as.integer(n_levels), as.integer(n_times),
        as.integer(n_species), as.integer(n_sims), as.integer(n_exps))

# The same sums in R, in the same order of operations.
contour_in_r <- function(sims, n_levels, n_times, n_species, n_sims = length(sims),
                         n_exps = length(sims[[1]])) {
  lapply(seq_len(n_exps), function(i) lapply(seq_len(n_species), function(j) {
    table <- matrix(0, n_levels, n_times)
    for (k in seq_len(n_times)) for (l in seq_len(n_levels)) {
      level <- ((l - 1) / 0.75) / n_levels
      s <- 0
      for (m in seq_len(n_sims)) {
        d <- level - sims[[m]][[i]][(j - 1) * n_times + k]
        s <- d * d + s
      }
      table[l, k] <- s / n_sims
    }
    table
  }))
}

test_that("contour tables equal the direct computation bit for bit", {
  skip_if_not(durvo_has_contour)
  set.seed(7)
  sims <- lapply(1:5, function(m) list(matrix(runif(6), 3, 2), matrix(runif(6), 3, 2)))
  for (n_levels in c(1, 4, 9)) {
    got <- contour_of(sims, n_levels, 3, 2)
    expect_identical(got, contour_in_r(sims, n_levels, 3, 2), info = n_levels)
    expect_equal(dim(got[[2]][[1]]), c(n_levels, 3L))
  }
})

test_that("contour tables of one, three and four levels, and of empty shapes", {
  skip_if_not(durvo_has_contour)
  two <- list(list(matrix(0.2)), list(matrix(0.6)))
  expect_equal(contour_of(two, 4, 1, 1)[[1]][[1]][, 1], c(0.2, 2 / 45, 1 / 9, 0.4),
               tolerance = 1e-15)
  # One level (value 0): the mean of the squared values.
  expect_identical(contour_of(two, 1, 1, 1)[[1]][[1]][1, 1], (0.2^2 + 0.6^2) / 2)
  # Three levels: 0, 4/9 and 8/9, seen through a member at 0.
  expect_equal(contour_of(list(list(matrix(0))), 3, 1, 1)[[1]][[1]][, 1], c(0, 4 / 9, 8 / 9)^2,
               tolerance = 1e-15)
  expect_true(all(is.nan(contour_of(two, 3, 1, 1, n_sims = 0)[[1]][[1]])))
  expect_identical(contour_of(two, 3, 1, 1, n_exps = 0), list())
  expect_identical(contour_of(two, 3, 1, 0), list(list()))
  expect_equal(dim(contour_of(two, 0, 1, 1)[[1]][[1]]), c(0L, 1L))
})

test_that("many experiments and species need no deep protection stack", {
  skip_if_not(durvo_has_contour)
  sims <- list(rep(list(numeric(300)), 200))
  got <- contour_of(sims, 1, 1, 300)
  expect_length(got, 200)
  expect_length(got[[200]], 300)
})

test_that("medians of more experiments than R's protection stack is deep", {
  skip_if_not(durvo_has_medians)
  expect_length(medians_of(list(rep(list(0), 60000)), 1, 1), 60000)
})
