// How the library spreads the experiments of a call over threads: one
// OpenMP loop that hands out indices one at a time in increasing order, or,
// in a forked child, every index in order on the calling thread. Both the
// objectives and the R entry, which builds the records, go through it.
#ifndef DURVO_SRC_CORE_EXPERIMENT_TEAM_HPP
#define DURVO_SRC_CORE_EXPERIMENT_TEAM_HPP

#include "forked_child.hpp"

namespace durvo {

// The number of threads for a loop over n_experiments > 0 experiments when
// nthreads are asked for (0: as many as the runtime would start); see
// experiment_team.cpp. Enters the OpenMP runtime.
int team_size(int n_experiments, int nthreads);

// The team that "nthreads" 0 asks for, from the runtime's default
// (omp_get_max_threads()), which is not always a number of threads. Makes
// no runtime call.
int default_team(int runtime_default, int processors);

// Calls body(i) for every i in [0, n_experiments), on a team of team_size
// threads. body must not throw, and call i may touch only what belongs to
// experiment i.
template <typename Body>
void for_each_experiment(int n_experiments, int nthreads, const Body &body) {
  if (n_experiments <= 0) return;
  if (in_forked_child()) {
    // A team may hang in a forked child (see forked_child.cpp), so the
    // calling thread does the work without entering the OpenMP runtime.
    for (int i = 0; i < n_experiments; ++i) body(i);
    return;
  }
  // monotonic: indices are handed out one at a time in increasing order;
  // since OpenMP 5.0 a bare dynamic schedule is nonmonotonic and may not be.
  const int team = team_size(n_experiments, nthreads);
#pragma omp parallel for schedule(monotonic : dynamic, 1) num_threads(team)
  for (int i = 0; i < n_experiments; ++i) body(i);
}

}  // namespace durvo

#endif
