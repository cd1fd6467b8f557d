// A small per-thread memo of pow for the right-hand side's threshold powers
// k^n, which stay the same from call to call (a sensitivity run perturbs a
// k or an n now and then; the memo then simply misses). pow is a pure
// function: the same argument bits give the same result bits, so a value
// found here is the value pow would return, and the memo cannot change a
// result. Direct-mapped, looked up by the exact bits of both arguments;
// nothing is allocated and nothing is locked, since each thread has its own.
#ifndef DURVO_SRC_LOGIC_POW_CACHE_HPP
#define DURVO_SRC_LOGIC_POW_CACHE_HPP

#include <cmath>
#include <cstdint>
#include <cstring>

namespace durvo {

class PowCache {
 public:
  double pow(double x, double y) {
    std::uint64_t x_bits = 0;
    std::uint64_t y_bits = 0;
    std::memcpy(&x_bits, &x, sizeof x);
    std::memcpy(&y_bits, &y, sizeof y);
    // NaN arguments are not kept: an empty slot holds the inverted key of a
    // NaN, so it can never be taken for a stored value.
    if (std::isnan(x) || std::isnan(y)) return std::pow(x, y);
    const std::uint64_t x_key = ~x_bits;
    const std::uint64_t y_key = ~y_bits;
    const std::uint64_t mix = x_bits * 0x9E3779B97F4A7C15ULL ^ y_bits * 0xC2B2AE3D27D4EB4FULL;
    Entry &entry = entries_[mix >> (64 - kIndexBits)];
    if (entry.x_key == x_key && entry.y_key == y_key) return entry.value;
    const double value = std::pow(x, y);
    entry = {x_key, y_key, value};
    return value;
  }

 private:
  static constexpr int kIndexBits = 10;
  struct Entry {
    std::uint64_t x_key = 0;
    std::uint64_t y_key = 0;
    double value = 0.0;
  };
  Entry entries_[1 << kIndexBits] = {};
};

// This thread's memo (constant-initialised: no guard on the hot path).
inline PowCache &thread_pow_cache() {
  thread_local PowCache cache;
  return cache;
}

}  // namespace durvo

#endif
