// The memo of pow must give exactly pow's bits for every argument pair: on a
// fresh memo (whose untouched slots must give pow's value for any pair that
// lands there), after other pairs have taken the same slots, and for the
// special values whose results differ only in sign or NaN-ness; by value or
// by a caller's place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "pow_cache.hpp"

namespace {

std::uint64_t bits(double value) {
  std::uint64_t b = 0;
  std::memcpy(&b, &value, sizeof b);
  return b;
}

struct Pair {
  double x;
  double y;
};

std::vector<Pair> special_pairs() {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0,    -0.0,  1.0, -1.0, 0.5, 2.0,  -2.5, 3.0,
                           1e-300, 1e300, inf, -inf, nan, -nan, 0.37, 2.7};
  std::vector<Pair> pairs;
  for (double x : values)
    for (double y : values) pairs.push_back({x, y});
  return pairs;
}

TEST(PowCache, FreshMemoGivesPowForSpecialValues) {
  for (const Pair &p : special_pairs()) {
    const double expected = std::pow(p.x, p.y);
    for (const unsigned long long place : {0ULL, 5ULL, 123456789ULL}) {
      auto by_place = std::make_unique<durvo::PowCache>();  // a fresh memo for each pair
      EXPECT_EQ(bits(by_place->pow_at(place, p.x, p.y)), bits(expected)) << "place " << place;
      EXPECT_EQ(bits(by_place->pow_at(place, p.x, p.y)), bits(expected)) << "place " << place;
    }
  }
}

TEST(PowCache, SharedSlotsNeverMixUpPairs) {
  // Far more pairs than slots, each asked for twice in interleaved order, so
  // that pairs evict each other and hits follow evictions.
  auto cache = std::make_unique<durvo::PowCache>();
  std::vector<Pair> pairs = special_pairs();
  for (int i = 0; i < 3000; ++i) {
    pairs.push_back({0.2 + 0.0001 * i, 2.5});  // the same exponent, and
    pairs.push_back({0.6, 1.0 + 0.001 * i});   // the same base, in shared slots
  }
  for (int round = 0; round < 3; ++round)
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const Pair &p = pairs[(i * 7919 + static_cast<std::size_t>(round)) % pairs.size()];
      // A few places shared by all pairs, as when one place's k or n changes.
      ASSERT_EQ(bits(cache->pow_at(i % 97, p.x, p.y)), bits(std::pow(p.x, p.y)))
          << p.x << " ^ " << p.y << " at " << i % 97;
    }
}

}  // namespace
