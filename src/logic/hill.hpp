// Hill transforms shared by the exported functions and the right-hand side.
// The right-hand side must give the same bits as the exported normHill, so
// both use this one expression.
#ifndef DURVO_SRC_LOGIC_HILL_HPP
#define DURVO_SRC_LOGIC_HILL_HPP

#include <cmath>

namespace durvo {

inline double hill(double x, double n, double k) {
  const double x_pow = std::pow(x, n);
  const double k_pow = std::pow(k, n);
  return x_pow / (k_pow + x_pow);
}

// Reaches 1 at level 1 thanks to the factor (k^n + 1); the quotient is formed
// first, then scaled.
// norm_hill with the threshold power k^n already formed.
inline double norm_hill_given_threshold_power(double x, double n, double k_pow) {
  const double x_pow = std::pow(x, n);
  const double quotient = x_pow / (x_pow + k_pow);
  return (k_pow + 1.0) * quotient;
}

inline double norm_hill(double x, double n, double k) {
  return norm_hill_given_threshold_power(x, n, std::pow(k, n));
}

}  // namespace durvo

#endif
