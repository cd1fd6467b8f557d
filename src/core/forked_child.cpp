// GNU OpenMP keeps the threads of a finished team parked for the next one,
// and fork() copies that pool into the child without its threads: a team
// started there waits for ever for threads that exist only in the parent.
// A child handler marks every process forked after the library was loaded,
// so that its loops can stay on the calling thread.
#include "forked_child.hpp"

#include <pthread.h>

#include <atomic>

namespace {

std::atomic<bool> forked{false};

void mark_forked_child() { forked.store(true, std::memory_order_relaxed); }

// Registered at load time, so that a fork before the first call is marked
// too. glibc ties the handler to this library and drops it when the library
// is unloaded (R's dyn.unload), so a later fork never calls into unmapped
// code.
[[maybe_unused]] const bool handler_registered =
    pthread_atfork(nullptr, nullptr, mark_forked_child) == 0;

}  // namespace

namespace durvo {

bool in_forked_child() { return forked.load(std::memory_order_relaxed); }

}  // namespace durvo
