// Whether this process is a fork of the one that loaded the library.
#ifndef DURVO_SRC_CORE_FORKED_CHILD_HPP
#define DURVO_SRC_CORE_FORKED_CHILD_HPP

namespace durvo {

// True in a process created by fork() after the library was loaded (R's
// parallel::mclapply, future's multicore plan), and in its descendants.
bool in_forked_child();

}  // namespace durvo

#endif
