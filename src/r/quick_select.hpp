// quick_select without R's headers, for code and tests that do not use R;
// the same declaration as in durvo/r_entries.h.
#ifndef DURVO_QUICK_SELECT_HPP
#define DURVO_QUICK_SELECT_HPP

#include "durvo/export.h"

extern "C" DURVO_EXPORT double quick_select(int rank, double *values, int count);

#endif
