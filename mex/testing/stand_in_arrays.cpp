// Test layer: the stand-in runtime's real matrices. The struct stays private
// to this library; plug-ins and hosts only hold pointers.
#include "stand_in_arrays.h"

#include <cstdlib>

struct mxArray {
  size_t rows;
  size_t cols;
  double *data;  // rows * cols, column-major
};

extern "C" mxArray *stand_in_create_matrix(size_t rows, size_t cols) {
  mxArray *matrix = static_cast<mxArray *>(std::malloc(sizeof(mxArray)));
  matrix->rows = rows;
  matrix->cols = cols;
  // One element at least, so that an empty matrix still has a data block.
  const size_t count = rows * cols > 0 ? rows * cols : 1;
  matrix->data = static_cast<double *>(std::calloc(count, sizeof(double)));
  return matrix;
}

extern "C" void stand_in_destroy_matrix(mxArray *matrix) {
  if (matrix == nullptr) return;
  std::free(matrix->data);
  std::free(matrix);
}

extern "C" double *stand_in_matrix_data(const mxArray *matrix) { return matrix->data; }

extern "C" size_t stand_in_matrix_rows(const mxArray *matrix) { return matrix->rows; }

extern "C" size_t stand_in_matrix_cols(const mxArray *matrix) { return matrix->cols; }
