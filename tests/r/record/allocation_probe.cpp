// Linked into record_probe.so only, whose link wraps malloc and calloc
// (--wrap): R arms a failure of a coming malloc or calloc that the library
// makes, so the suites can run sim_logic_ode into an exhausted heap. The
// suites run these calls with one thread.
#include <Rinternals.h>

#include <cstddef>
#include <cstring>

#include "durvo/export.h"

namespace {
// The failing call is the one that finds its countdown at 1; 0 is disarmed.
int malloc_countdown = 0;
int calloc_countdown = 0;

bool fails(int &countdown) {
  if (countdown == 0) return false;
  return --countdown == 0;
}
}  // namespace

extern "C" {

void *__real_malloc(std::size_t size);
void *__real_calloc(std::size_t count, std::size_t size);

void *__wrap_malloc(std::size_t size) {
  if (fails(malloc_countdown)) return nullptr;
  return __real_malloc(size);
}

void *__wrap_calloc(std::size_t count, std::size_t size) {
  if (fails(calloc_countdown)) return nullptr;
  return __real_calloc(count, size);
}

// which: "malloc", "calloc" or anything else for neither; the call of that
// kind that fails is the one after `skip` (an integer) others. Returns
// whether a failure armed before was still waiting, so a test can tell that
// the call it ran allocated.
DURVO_EXPORT SEXP durvo_fail_next_allocation(SEXP which, SEXP skip) {
  const bool waiting = malloc_countdown != 0 || calloc_countdown != 0;
  const char *name = R_CHAR(STRING_ELT(which, 0));
  const int countdown = 1 + INTEGER(skip)[0];
  malloc_countdown = std::strcmp(name, "malloc") == 0 ? countdown : 0;
  calloc_countdown = std::strcmp(name, "calloc") == 0 ? countdown : 0;
  return Rf_ScalarLogical(waiting);
}
}
