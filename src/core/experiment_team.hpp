// How the library spreads the experiments of a call over threads: one
// OpenMP loop that hands out indices one at a time in increasing order, or,
// in a forked child, every index in order on the calling thread. Both the
// objectives and the R entry, which builds the records, go through it.
#ifndef DURVO_SRC_CORE_EXPERIMENT_TEAM_HPP
#define DURVO_SRC_CORE_EXPERIMENT_TEAM_HPP

#include "forked_child.hpp"

namespace durvo {

// Calls body(i) for every i in [0, n_experiments), on a team of nthreads
// threads (0: the runtime's choice). body must not throw, and call i may
// touch only what belongs to experiment i.
template <typename Body>
void for_each_experiment(int n_experiments, int nthreads, const Body &body) {
  if (in_forked_child()) {
    // A team may hang in a forked child (see forked_child.cpp), so the
    // calling thread does the work without entering the OpenMP runtime.
    for (int i = 0; i < n_experiments; ++i) body(i);
    return;
  }
  // num_threads takes no "unset" value: 0 leaves the team size to the
  // runtime, which only a loop without the clause does.
  // monotonic: indices are handed out one at a time in increasing order;
  // since OpenMP 5.0 a bare dynamic schedule is nonmonotonic and may not be.
  if (nthreads > 0) {
#pragma omp parallel for schedule(monotonic : dynamic, 1) num_threads(nthreads)
    for (int i = 0; i < n_experiments; ++i) body(i);
  } else {
#pragma omp parallel for schedule(monotonic : dynamic, 1)
    for (int i = 0; i < n_experiments; ++i) body(i);
  }
}

}  // namespace durvo

#endif
