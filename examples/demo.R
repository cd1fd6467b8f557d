# A small signalling network simulated through sim_logic_ode.
#
#   Rscript examples/demo.R [library] [plot.png]
#
# Eight species: two stimuli (EGF, TNFa), a MAPK cascade (RAS, RAF, MEK,
# ERK), IKK and NFkB. A MEK inhibitor blocks RAF's action on MEK. Three
# experiments: EGF alone, TNFa alone, and both stimuli with the inhibitor.
# Synthetic data come from the model itself plus noise; the script prints the
# least-squares misfit of the true and of a perturbed parameter vector, the
# simulated observables, and writes a plot of them.

arguments <- commandArgs(trailingOnly = TRUE)
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)[1])
root <- normalizePath(file.path(dirname(script), ".."))
library_path <- if (length(arguments) >= 1) arguments[1] else file.path(root, "build", "morlade.so")
plot_path <- if (length(arguments) >= 2) arguments[2] else file.path(root, "build", "demo_observables.png")
dyn.load(library_path)

species <- c("EGF", "TNFa", "RAS", "RAF", "MEK", "ERK", "IKK", "NFkB")
state <- setNames(seq_along(species) - 1, species)  # 0-based, as x wants them

# One species block of the logic parameter vector: the number of inputs,
# (input index, Hill threshold k, Hill exponent n) per input, the truth table
# (first input most significant) and the rate tau.
no_inputs <- function(tau) c(0, tau)
block <- function(inputs, table, tau, k = 0.5, n = 3) {
  stopifnot(length(table) == 2^length(inputs))
  c(length(inputs), as.vector(rbind(state[inputs], k, n)), table, tau)
}

build_x <- function(tau_scale = 1) {
  c(no_inputs(0),                               # EGF: held at its initial level
    no_inputs(0),                               # TNFa
    block("EGF", c(0, 1), 2 * tau_scale),       # RAS
    block("RAS", c(0, 1), 1.5 * tau_scale),     # RAF
    block("RAF", c(0, 1), 1 * tau_scale),       # MEK
    block("MEK", c(0, 1), 0.8 * tau_scale),     # ERK
    block("TNFa", c(0, 1), 1.2 * tau_scale),    # IKK
    # NFkB: on with IKK, damped by ERK's feedback: rows (IKK, ERK) =
    # (off, off), (off, on), (on, off), (on, on)
    block(c("IKK", "ERK"), c(0, 0, 1, 0.4), 0.5 * tau_scale))
}

n_states <- length(species)
observed <- c("MEK", "ERK", "NFkB")
times <- seq(0, 20, by = 0.5)

# The controls are read by state index from the first control interval:
# u[RAF] = 0.6 leaves RAF 40% of its level where it acts on MEK.
experiment <- function(egf, tnfa, mek_inhibitor) {
  u <- numeric(n_states)
  u[state["RAF"] + 1] <- mek_inhibitor
  y0 <- numeric(n_states)
  y0[state["EGF"] + 1] <- egf
  y0[state["TNFa"] + 1] <- tnfa
  list(n_observables = length(observed), t_s = times, t_con = c(0, max(times)),
       index_observables = as.integer(state[observed] + 1),  # 1-based state numbers
       t_0 = 0, t_f = max(times), y0 = y0, u = u,
       exp_data = matrix(NaN, length(times), length(observed)))
}
experiments <- list(experiment(egf = 1, tnfa = 0, mek_inhibitor = 0),
                    experiment(egf = 0, tnfa = 1, mek_inhibitor = 0),
                    experiment(egf = 1, tnfa = 1, mek_inhibitor = 0.6))
titles <- c("EGF", "TNFa", "EGF + TNFa + MEK inhibitor")

model <- function(x) list(n_states = as.integer(n_states), x = x,
                          n_stimuli = as.integer(n_states), nthreads = 3L)
options <- list(rtol = 1e-8, atol = 1e-10, max_step_size = 1, max_num_steps = 100000L,
                max_error_test_fails = 50L)

# Synthetic data: the true model's observables plus Gaussian noise.
truth <- .Call("sim_logic_ode", model(build_x()), experiments, options, "OBS_CVODES_ODE")
set.seed(1)
for (i in seq_along(experiments))
  experiments[[i]]$exp_data <- truth[[i]] + matrix(rnorm(length(truth[[i]]), sd = 0.02),
                                                   nrow(truth[[i]]))

lsq_true <- .Call("sim_logic_ode", model(build_x()), experiments, options, "sim_CVODES_ODE")
lsq_slow <- .Call("sim_logic_ode", model(build_x(0.5)), experiments, options, "sim_CVODES_ODE")
cat(sprintf("LSQ at the true parameters:          %.6f\n", lsq_true))
cat(sprintf("LSQ with every rate halved:          %.6f\n", lsq_slow))
cat(sprintf("data points: %d\n", sum(sapply(experiments, function(e) length(e$exp_data)))))

simulated <- .Call("sim_logic_ode", model(build_x()), experiments, options, "OBS_CVODES_ODE")
for (i in seq_along(simulated)) {
  cat(sprintf("\nexperiment %d (%s): observables at t = 0, 2, 5, 10, 20\n", i, titles[i]))
  shown <- simulated[[i]][match(c(0, 2, 5, 10, 20), times), , drop = FALSE]
  dimnames(shown) <- list(paste0("t=", c(0, 2, 5, 10, 20)), observed)
  print(round(shown, 4))
}

png(plot_path, width = 1200, height = 420, res = 110)
par(mfrow = c(1, 3), mar = c(4, 4, 3, 1))
colours <- c("#1b9e77", "#d95f02", "#7570b3")
for (i in seq_along(simulated)) {
  matplot(times, simulated[[i]], type = "l", lty = 1, lwd = 2, col = colours, ylim = c(0, 1.05),
          xlab = "time", ylab = "activity", main = titles[i])
  matpoints(times, experiments[[i]]$exp_data, pch = 20, cex = 0.5, col = colours)
  legend("right", legend = observed, col = colours, lwd = 2, bty = "n")
}
invisible(dev.off())
cat(sprintf("\nplot written to %s\n", plot_path))
