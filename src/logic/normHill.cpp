/*
 * Gives C callers durvo::norm_hill under an unmangled name, arguments unchanged.
 */
#include "durvo/logic.h"
#include "hill.hpp"

extern "C" double normHill(double x, double n, double k) { return durvo::norm_hill(x, n, k); }
