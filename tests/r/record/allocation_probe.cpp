// Linked into record_probe.so only, whose link wraps malloc and calloc
// (--wrap): R arms a failure of the next malloc or calloc that the library
// makes, so the suites can run sim_logic_ode into an exhausted heap.
#include <Rinternals.h>

#include <cstddef>
#include <cstring>

#include "durvo/export.h"

namespace {
bool fail_next_malloc = false;
bool fail_next_calloc = false;
}  // namespace

extern "C" {

void *__real_malloc(std::size_t size);
void *__real_calloc(std::size_t count, std::size_t size);

void *__wrap_malloc(std::size_t size) {
  if (fail_next_malloc) {
    fail_next_malloc = false;
    return nullptr;
  }
  return __real_malloc(size);
}

void *__wrap_calloc(std::size_t count, std::size_t size) {
  if (fail_next_calloc) {
    fail_next_calloc = false;
    return nullptr;
  }
  return __real_calloc(count, size);
}

// which: "malloc", "calloc" or anything else for neither. Returns whether a failure armed before
// was still waiting, so a test can tell that the call it ran allocated.
DURVO_EXPORT SEXP durvo_fail_next_allocation(SEXP which) {
  const bool waiting = fail_next_malloc || fail_next_calloc;
  const char *name = R_CHAR(STRING_ELT(which, 0));
  fail_next_malloc = std::strcmp(name, "malloc") == 0;
  fail_next_calloc = std::strcmp(name, "calloc") == 0;
  return Rf_ScalarLogical(waiting);
}
}
