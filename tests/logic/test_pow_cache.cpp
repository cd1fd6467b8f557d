// The memo of pow must give exactly pow's bits for every argument pair: on a
// fresh memo (whose untouched slots must give pow's value for any pair that
// lands there), after other pairs have taken the same slots, and for the
// special values whose results differ only in sign or NaN-ness; by value or
// by a caller's place; and on every thread of a team at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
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

// Arguments that compare equal but differ in bits are different keys: -0
// after +0 (or the other way) must not get the other zero's power, whose
// sign differs for an odd exponent; a NaN's bits are a key like any other.
TEST(PowCache, EqualArgumentsWithOtherBitsAreOtherKeys) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Pair sequences[][2] = {
      {{0.0, 3.0}, {-0.0, 3.0}},   {{-0.0, 3.0}, {0.0, 3.0}}, {{0.0, -1.0}, {-0.0, -1.0}},
      {{-0.0, -3.0}, {0.0, -3.0}}, {{nan, 2.0}, {-nan, 2.0}}, {{2.0, nan}, {2.0, -nan}},
  };
  for (const auto &sequence : sequences) {
    auto cache = std::make_unique<durvo::PowCache>();
    for (const Pair &p : sequence)
      EXPECT_EQ(bits(cache->pow_at(7, p.x, p.y)), bits(std::pow(p.x, p.y)))
          << p.x << " ^ " << p.y << " after " << sequence[0].x << " ^ " << sequence[0].y;
  }
}

// Each thread of a team asks for its own pair at the same place, again and
// again: a memo shared by the team would hand one thread another's power.
TEST(PowCache, EachThreadKeepsItsOwnPairs) {
  constexpr int kThreads = 8;
  constexpr int kLookups = 200000;
  constexpr unsigned long long kPlace = 3;
  std::atomic<int> waiting{kThreads};
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> team;
  for (int t = 0; t < kThreads; ++t)
    team.emplace_back([t, &waiting, &wrong] {
      const double k = 0.1 + 0.1 * t;
      const double n = 1.5 + 0.25 * t;
      const std::uint64_t expected = bits(std::pow(k, n));
      // Start together, so that the lookups overlap.
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      int count = 0;
      for (int i = 0; i < kLookups; ++i) {
        count += bits(durvo::thread_pow_cache().pow_at(kPlace, k, n)) != expected;
        // Each lookup reads the memo anew, as calls of the right-hand side
        // do, instead of the compiler keeping the first one's entry.
        std::atomic_signal_fence(std::memory_order_seq_cst);
      }
      wrong[static_cast<std::size_t>(t)] = count;
    });
  for (std::thread &thread : team) thread.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(wrong[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

}  // namespace
