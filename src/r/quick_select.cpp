// Selection by partition around the value at the wanted position; reorders
// values[0 .. count-1] in place. Plain C++, no R.
#include "quick_select.hpp"

extern "C" double quick_select(int rank, double *values, int count) {
  int left = 0;
  int right = count - 1;
  while (left < right) {
    const double pivot = values[rank];
    values[rank] = values[right];
    values[right] = pivot;
    int store = left;
    // Strict less-than: false for NaN, and values equal to the pivot stay
    // on its right.
    for (int i = left; i < right; ++i) {
      if (values[i] < pivot) {
        const double swap = values[i];
        values[i] = values[store];
        values[store] = swap;
        ++store;
      }
    }
    values[right] = values[store];
    values[store] = pivot;
    if (store == rank) break;
    if (rank < store) {
      right = store - 1;
    } else {
      left = store + 1;
    }
  }
  return values[rank];
}
