// Right-hand sides that bring their own dense Jacobian routine, one that
// gives bit for bit the matrix of CVODES's difference-quotient Jacobian for
// that right-hand side, only cheaper. A right-hand side registers its routine
// once, while the library loads; the driver looks it up for every run and
// hands it to CVODES in place of the internal one.
//
// Such a routine needs the integrator's state (step size, error weights),
// which CVODES passes to no Jacobian routine: the driver publishes its run's
// integrator memory to the thread it runs on for as long as the run lasts,
// with a work area that the routine may grow and that the run releases.
#ifndef DURVO_SRC_CORE_RHS_JACOBIAN_HPP
#define DURVO_SRC_CORE_RHS_JACOBIAN_HPP

#include <cvodes/cvodes.h>
#include <sundials/sundials_config.h>

#include <cstddef>
#include <vector>

namespace durvo {

// The matrices are equal only for the CVODES release whose difference
// quotient the routines reproduce; with any other the internal one is used.
constexpr bool kExactJacobianRelease =
    SUNDIALS_VERSION_MAJOR == 6 && SUNDIALS_VERSION_MINOR == 4 && SUNDIALS_VERSION_PATCH == 1;

struct RhsJacobian {
  CVRhsFn rhs;
  CVLsJacFn jacobian;
};

namespace rhs_jacobian_detail {
constexpr int kSlots = 4;
struct Registry {
  RhsJacobian entries[kSlots];
  int count;
};
// Written only by registrations during static initialisation, read later.
inline Registry &registry() {
  static Registry instance{};
  return instance;
}
}  // namespace rhs_jacobian_detail

// For a namespace-scope initialiser beside the right-hand side.
inline bool register_rhs_jacobian(CVRhsFn rhs, CVLsJacFn jacobian) {
  rhs_jacobian_detail::Registry &r = rhs_jacobian_detail::registry();
  if (r.count == rhs_jacobian_detail::kSlots) return false;
  r.entries[r.count++] = {rhs, jacobian};
  return true;
}

// The routine registered for rhs, or none.
inline CVLsJacFn rhs_jacobian(CVRhsFn rhs) {
  if (!kExactJacobianRelease || rhs == nullptr) return nullptr;
  const rhs_jacobian_detail::Registry &r = rhs_jacobian_detail::registry();
  for (int i = 0; i < r.count; ++i)
    if (r.entries[i].rhs == rhs) return r.entries[i].jacobian;
  return nullptr;
}

// What a Jacobian routine of the current run may use.
struct JacobianRun {
  void *cvode_mem = nullptr;
  std::vector<double> reals;
  std::vector<long long> integers;

  // Grows the work area to at least these sizes. False when the heap refuses:
  // the routine then fails its call, since no exception may cross CVODES.
  bool reserve_work(std::size_t n_reals, std::size_t n_integers) noexcept {
    try {
      if (reals.size() < n_reals) reals.resize(n_reals);
      if (integers.size() < n_integers) integers.resize(n_integers);
    } catch (...) {
      return false;
    }
    return true;
  }
};

inline JacobianRun *&current_jacobian_run_slot() {
  thread_local JacobianRun *current = nullptr;
  return current;
}

// The run on this thread, or none outside a run of the driver.
inline JacobianRun *current_jacobian_run() { return current_jacobian_run_slot(); }

// Publishes a run's integrator memory on this thread while it exists.
class JacobianRunScope {
 public:
  explicit JacobianRunScope(void *cvode_mem) : previous_(current_jacobian_run_slot()) {
    run_.cvode_mem = cvode_mem;
    current_jacobian_run_slot() = &run_;
  }
  JacobianRunScope(const JacobianRunScope &) = delete;
  JacobianRunScope &operator=(const JacobianRunScope &) = delete;
  ~JacobianRunScope() { current_jacobian_run_slot() = previous_; }

 private:
  JacobianRun run_;
  JacobianRun *previous_;
};

}  // namespace durvo

#endif
