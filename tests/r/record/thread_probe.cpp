// Linked into record_probe.so only: an ALTREP class of double and integer
// vectors that hold an ordinary vector and note, at every access R makes to
// their values, whether it runs on R's thread (the one that made the probe
// vector). The suites use it to see where sim_logic_ode reads the values
// that only R can give. The methods call nothing that allocates or raises,
// so that an access from another thread is counted instead of crashing.
// clang-format off
#include <Rinternals.h>
#include <R_ext/Altrep.h>  // after Rinternals.h, which declares DllInfo
// clang-format on
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "durvo/export.h"

namespace {

pthread_t r_thread;
std::atomic<long> region_reads{0};
std::atomic<long> accesses_elsewhere{0};

void note_access() {
  if (!pthread_equal(pthread_self(), r_thread)) accesses_elsewhere.fetch_add(1);
}

double *held_values(SEXP held, double *) { return REAL(held); }
int *held_values(SEXP held, int *) { return INTEGER(held); }

template <typename T>
T *held_values(SEXP x) {
  return held_values(R_altrep_data1(x), static_cast<T *>(nullptr));
}

R_xlen_t length(SEXP x) { return XLENGTH(R_altrep_data1(x)); }

template <typename T>
void *dataptr(SEXP x, Rboolean) {
  note_access();
  return held_values<T>(x);
}

// No pointer without asking: R then reads regions or elements.
const void *dataptr_or_null(SEXP) {
  note_access();
  return nullptr;
}

template <typename T>
T elt(SEXP x, R_xlen_t i) {
  note_access();
  return held_values<T>(x)[i];
}

template <typename T>
R_xlen_t get_region(SEXP x, R_xlen_t from, R_xlen_t count, T *to) {
  region_reads.fetch_add(1);
  note_access();
  const R_xlen_t n = std::max<R_xlen_t>(0, std::min(count, length(x) - from));
  if (n > 0) std::memcpy(to, held_values<T>(x) + from, sizeof(T) * static_cast<size_t>(n));
  return n;
}

R_altrep_class_t real_class;
R_altrep_class_t integer_class;
bool classes_made = false;

void make_classes() {
  real_class = R_make_altreal_class("durvo_thread_probe_real", "record_probe", nullptr);
  R_set_altrep_Length_method(real_class, length);
  R_set_altvec_Dataptr_method(real_class, dataptr<double>);
  R_set_altvec_Dataptr_or_null_method(real_class, dataptr_or_null);
  R_set_altreal_Elt_method(real_class, elt<double>);
  R_set_altreal_Get_region_method(real_class, get_region<double>);
  integer_class = R_make_altinteger_class("durvo_thread_probe_integer", "record_probe", nullptr);
  R_set_altrep_Length_method(integer_class, length);
  R_set_altvec_Dataptr_method(integer_class, dataptr<int>);
  R_set_altvec_Dataptr_or_null_method(integer_class, dataptr_or_null);
  R_set_altinteger_Elt_method(integer_class, elt<int>);
  R_set_altinteger_Get_region_method(integer_class, get_region<int>);
  classes_made = true;
}

}  // namespace

extern "C" {

// A probe vector with the values of an ordinary double or integer vector.
// R's thread is the one that calls this.
DURVO_EXPORT SEXP durvo_thread_probe_wrap(SEXP vector) {
  if ((TYPEOF(vector) != REALSXP && TYPEOF(vector) != INTSXP) || ALTREP(vector))
    Rf_error("durvo_thread_probe_wrap: an ordinary double or integer vector is needed");
  if (!classes_made) make_classes();
  r_thread = pthread_self();
  MARK_NOT_MUTABLE(vector);
  return R_new_altrep(TYPEOF(vector) == REALSXP ? real_class : integer_class, vector, R_NilValue);
}

// The region reads of probe vectors and their accesses off R's thread since
// the last call; both counts start again at 0.
DURVO_EXPORT SEXP durvo_thread_probe_counts() {
  const char *names[] = {"region_reads", "elsewhere", ""};
  SEXP counts = Rf_protect(Rf_mkNamed(INTSXP, names));
  INTEGER(counts)[0] = static_cast<int>(region_reads.exchange(0));
  INTEGER(counts)[1] = static_cast<int>(accesses_elsewhere.exchange(0));
  Rf_unprotect(1);
  return counts;
}
}
