/* Test layer, not MATLAB: real double matrices as the stand-in runtime and
 * its test hosts exchange them through mxArray pointers. Column-major, like
 * MATLAB's arrays; element (r, c) is data[r + rows * c]. The stand-in
 * runtime exports these functions beside run_mexFunction. */
#ifndef DURVO_MEX_TESTING_STAND_IN_ARRAYS_H
#define DURVO_MEX_TESTING_STAND_IN_ARRAYS_H

#include <stddef.h>

#include "mex_interface.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A rows x cols matrix of zeros; release with stand_in_destroy_matrix. */
DURVO_SHARED_DURVO_API mxArray *stand_in_create_matrix(size_t rows, size_t cols);
DURVO_SHARED_DURVO_API void stand_in_destroy_matrix(mxArray *matrix);
DURVO_SHARED_DURVO_API double *stand_in_matrix_data(const mxArray *matrix);
DURVO_SHARED_DURVO_API size_t stand_in_matrix_rows(const mxArray *matrix);
DURVO_SHARED_DURVO_API size_t stand_in_matrix_cols(const mxArray *matrix);

#ifdef __cplusplus
}
#endif

#endif
