// A small per-thread memo of pow for the right-hand side's threshold powers
// k^n, which stay the same from call to call (a sensitivity run perturbs a
// k or an n now and then; the memo then simply misses). pow is a pure
// function: the same argument bits give the same result bits, so a value
// found here is the value pow would return, and the memo cannot change a
// result (NaNs included: the same NaN bits give the same result bits).
// Direct-mapped: a caller's place picks the slot, and a stored value is used
// only when the exact bits of both arguments match; nothing is
// allocated and nothing is locked, since each thread has its own.
#ifndef DURVO_SRC_LOGIC_POW_CACHE_HPP
#define DURVO_SRC_LOGIC_POW_CACHE_HPP

#include <cmath>
#include <cstdint>
#include <cstring>

namespace durvo {

class PowCache {
 public:
  // A pair that a caller keeps asking for at the same place (the position
  // of a threshold in the parameter vector): that place picks the slot, so
  // the caller's pairs do not share slots while they fit.
  double pow_at(unsigned long long place, double x, double y) {
    return pow_in_slot(place & (kSlots - 1), x, y);
  }

 private:
  static std::uint64_t bits_of(double value) {
    std::uint64_t b = 0;
    std::memcpy(&b, &value, sizeof b);
    return b;
  }

  double pow_in_slot(unsigned long long slot, double x, double y) {
    const std::uint64_t x_bits = bits_of(x);
    const std::uint64_t y_bits = bits_of(y);
    Entry &entry = entries_[slot];
    if (((entry.x_bits ^ x_bits) | (entry.y_bits ^ y_bits)) == 0) return entry.value;
    const double value = std::pow(x, y);
    entry = {x_bits, y_bits, value};
    return value;
  }

  static constexpr int kIndexBits = 11;
  static constexpr unsigned long long kSlots = 1ULL << kIndexBits;
  // An untouched slot holds the pair (+0, +0) with its power, 1.
  struct Entry {
    std::uint64_t x_bits = 0;
    std::uint64_t y_bits = 0;
    double value = 1.0;
  };
  Entry entries_[kSlots] = {};
};

// This thread's memo (constant-initialised: no guard on the hot path).
inline PowCache &thread_pow_cache() {
  thread_local PowCache cache;
  return cache;
}

}  // namespace durvo

#endif
