/*
 * Gives C callers the unnormalised Hill transform.
 */
#include "durvo/logic.h"
#include "hill.hpp"

// For n > 0, x = k = 0 gives 0/0, NaN.
extern "C" double hill_function(double x, double n, double k) { return durvo::hill(x, n, k); }
