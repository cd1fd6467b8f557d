# Runs both tasks of one call, read from the file named first, and saves the
# two results to the file named second.
source(file.path(Sys.getenv("DURVO_TESTTHAT"), "helper-durvo.R"))
files <- commandArgs(trailingOnly = TRUE)
call <- readRDS(files[1])
saveRDS(list(lsq = sim(call$model, call$experiments, call$options),
             obs = sim(call$model, call$experiments, call$options, "OBS_CVODES_ODE")),
        files[2])
