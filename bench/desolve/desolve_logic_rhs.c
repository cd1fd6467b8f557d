/* The input-inhibition logic right-hand side in deSolve's compiled form, for
 * the side-by-side benchmark: the same table-driven equations (pow for both
 * Hill powers, rows summed upward) read from rpar = c(x, u), where x is the
 * logic parameter vector and u the control of each species; ipar = length(x).
 * deSolve puts rpar after the nout (here 0) outputs in yout and ipar from
 * ip[3] on. */
#include <math.h>

void derivs(int *neq, double *t, double *y, double *ydot, double *yout, int *ip);

void derivs(int *neq, double *t, double *y, double *ydot, double *yout, int *ip) {
  const int n_states = *neq;
  const double *pars = yout + ip[0];
  const double *u = pars + ip[3];
  double activation[30];
  long g = 0;
  (void)t;
  for (int s = 0; s < n_states; ++s) {
    const int m = (int)pars[g];
    if (m <= 0) {
      ydot[s] = (0.0 - y[s]) * pars[g + 1];
      g += 2;
      continue;
    }
    for (int j = 0; j < m; ++j) {
      const long entry = g + 1 + 3L * j;
      const int index = (int)pars[entry];
      double a;
      if (index == -1) {
        a = 1.0;
      } else if (index == -2) {
        a = 0.0;
      } else {
        const double k = pars[entry + 1];
        const double n = pars[entry + 2];
        const double level = (1.0 - u[index]) * y[index];
        const double x_pow = pow(level, n);
        const double k_pow = pow(k, n);
        const double h = (k_pow + 1.0) * (x_pow / (x_pow + k_pow));
        a = h < 0.0 ? 0.0 : (h > 1.0 ? 1.0 : h);
      }
      activation[j] = a;
    }
    const long table = g + 1 + 3L * m;
    const int n_rows = 1 << m;
    double value = 0.0;
    for (int row = 0; row < n_rows; ++row) {
      double product = 1.0;
      for (int j = 0; j < m; ++j)
        product *= ((row >> (m - 1 - j)) & 1) ? activation[j] : 1.0 - activation[j];
      value += product * pars[table + row];
    }
    ydot[s] = (value - y[s]) * pars[table + n_rows];
    g = table + n_rows + 1;
  }
}
