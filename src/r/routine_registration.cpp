// R_init_<library>, which R calls when dyn.load loads the library. It
// registers the build's .Call entries with their argument counts, so that R
// itself refuses a call with too few or too many arguments; without it the
// entry would read whatever the missing arguments' registers hold. Every
// exported name, registered or not, is still found by its name.
//
// Compiled once per library: DURVO_R_MODULE is the library's file base name,
// DURVO_R_MEDIANS and DURVO_R_CONTOUR say which summaries it carries.
#include <Rinternals.h>

#include "durvo/r_entries.h"

#define DURVO_R_INIT_NAME(module) DURVO_R_INIT_NAME_PASTED(module)
#define DURVO_R_INIT_NAME_PASTED(module) R_init_##module
#define DURVO_R_INIT DURVO_R_INIT_NAME(DURVO_R_MODULE)

namespace {

// R keeps its entries as void *(*)(void); the detour through void (*)(void),
// the type that converts to and from every function type, keeps the
// conversion free of warnings.
template <typename Function>
DL_FUNC entry(Function *function) {
  return reinterpret_cast<DL_FUNC>(reinterpret_cast<void (*)(void)>(function));
}

const R_CallMethodDef call_entries[] = {{"sim_logic_ode", entry(&sim_logic_ode), 4},
#if DURVO_R_MEDIANS
                                        {"get_medians_C", entry(&get_medians_C), 5},
#endif
#if DURVO_R_CONTOUR
                                        {"countour_ts_C", entry(&countour_ts_C), 6},
#endif
                                        {nullptr, nullptr, 0}};

}  // namespace

extern "C" DURVO_EXPORT void DURVO_R_INIT(DllInfo *dll);

void DURVO_R_INIT(DllInfo *dll) {
  R_registerRoutines(dll, nullptr, call_entries, nullptr, nullptr);
  // .Call("name", ...) keeps finding the unregistered names too.
  R_useDynamicSymbols(dll, TRUE);
}
