// The size of the team that runs the experiments of a call. GNU OpenMP ends
// the process when it cannot create a thread it was asked for, and LLVM's
// libomp aborts, so the loop asks for none it may not get. The value never
// depends on the team size.
#include "experiment_team.hpp"

#include <omp.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The largest team this thread has started. Its workers stay with the
// runtime for the next team, holding the address space they took.
thread_local int largest_team = 1;

// A stack size from the environment as the OpenMP runtimes read it: a whole
// number with an optional unit B, K, M or G (K without one); 0 when unset.
std::size_t stack_size_from(const char *variable) {
  const char *text = std::getenv(variable);
  if (text == nullptr) return 0;
  char *end = nullptr;
  const unsigned long long size = std::strtoull(text, &end, 10);
  while (std::isspace(static_cast<unsigned char>(*end))) ++end;
  const char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(*end)));
  const int shift = unit == 'B' ? 0 : unit == 'M' ? 20 : unit == 'G' ? 30 : 10;
  return size > (SIZE_MAX >> shift) ? SIZE_MAX : static_cast<std::size_t>(size) << shift;
}

// Address space a new worker takes: its stack (the threads' default, or what
// the environment sets for the runtime's workers), and the heap of the malloc
// arena that its first allocation creates (64 MiB in glibc).
std::size_t worker_footprint() {
  std::size_t stack = 0;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  }
  for (const char *variable : {"OMP_STACKSIZE", "GOMP_STACKSIZE", "KMP_STACKSIZE"})
    stack = std::max(stack, stack_size_from(variable));
  const std::size_t arena = std::size_t{64} << 20;
  return stack > SIZE_MAX - arena ? SIZE_MAX : stack + arena;
}

bool address_space_limited() {
  rlimit limit{};
  return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

// Whether the address space left has room for that many new workers of
// the given footprint.
bool room_for(int workers, std::size_t footprint) {
  if (static_cast<std::size_t>(workers) > SIZE_MAX / footprint) return false;
  const std::size_t bytes = static_cast<std::size_t>(workers) * footprint;
  void *block = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (block == MAP_FAILED) return false;
  munmap(block, bytes);
  return true;
}

}  // namespace

namespace durvo {

int default_team(int runtime_default, int processors) {
  // libomp answers a malformed OMP_NUM_THREADS ("abc", "-3") with an
  // arbitrary number, negative ones included, where GNU OpenMP keeps its
  // default: take that default, one thread per processor.
  return runtime_default > 0 ? runtime_default : processors;
}

// Never more threads than experiments, nor than processors the process may
// run on: every experiment is a CPU-bound integration, and a further thread
// would only cost a stack and count against the user's process limit. The
// runtime's thread limit would cut the team anyway, but libomp would say so
// on the standard error stream. Under an address-space limit (ulimit -v, a
// scheduler's memory limit) the new workers must also fit into what is left.
int team_size(int n_experiments, int nthreads) {
  const int processors = omp_get_num_procs();
  const int asked = nthreads > 0 ? nthreads : default_team(omp_get_max_threads(), processors);
  int team = std::min({asked, n_experiments, processors, omp_get_thread_limit()});
  if (team > largest_team && address_space_limited()) {
    const std::size_t footprint = worker_footprint();
    while (team > largest_team && !room_for(team - largest_team, footprint)) --team;
  }
  largest_team = std::max(largest_team, team);
  return team;
}

}  // namespace durvo
