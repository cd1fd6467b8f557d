// Small helpers over R values for the checks of the .Call entries. None of
// them can raise an R error: each tests the type before it touches the data.
#ifndef DURVO_R_VALUES_HPP
#define DURVO_R_VALUES_HPP

#include <Rinternals.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace durvo_r {

// An error message built while checking; raised by the entry only after every
// frame that could own a resource has returned.
struct ErrorText {
  char text[640];
};

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
inline bool
fail(ErrorText &error, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(error.text, sizeof error.text, format, arguments);
  va_end(arguments);
  return false;
}

// The name R users know for the type of x.
inline const char *type_name(SEXP x) {
  switch (TYPEOF(x)) {
    case NILSXP:
      return "NULL";
    case LGLSXP:
      return "a logical vector";
    case INTSXP:
      return "an integer vector";
    case REALSXP:
      return "a double vector";
    case CPLXSXP:
      return "a complex vector";
    case STRSXP:
      return "a character vector";
    case VECSXP:
      return "a list";
    case CLOSXP:
    case BUILTINSXP:
    case SPECIALSXP:
      return "a function";
    default:
      return "an object of another type";
  }
}

// Position of the first element called name, or -1; also -1 for an object
// without a proper names attribute.
inline int find_element(SEXP list, const char *name) {
  SEXP names = Rf_getAttrib(list, R_NamesSymbol);
  if (TYPEOF(names) != STRSXP) return -1;
  R_xlen_t count = Rf_xlength(list);
  if (Rf_xlength(names) < count) count = Rf_xlength(names);
  for (R_xlen_t i = 0; i < count && i <= 2147483647; ++i) {
    if (std::strcmp(R_CHAR(STRING_ELT(names, i)), name) == 0) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace durvo_r

#endif
