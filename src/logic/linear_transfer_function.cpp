#include "durvo/logic.h"

// Kept for callers of the shared library that expect the name; the logic
// model only uses the Hill transforms.
extern "C" void linear_transfer_function(void) {}
