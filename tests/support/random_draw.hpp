// The uniform draws behind every reproducible random model of the tests and
// the benchmarks. The generator is std::mt19937 (fully specified by the
// standard) and the draws are formed here rather than with
// std::uniform_*_distribution, whose results differ between standard
// libraries: the same seed gives the same numbers with libstdc++ and libc++.
// Stored results depend on every draw: a change here moves them.
#ifndef DURVO_TESTS_SUPPORT_RANDOM_DRAW_HPP
#define DURVO_TESTS_SUPPORT_RANDOM_DRAW_HPP

#include <cstdint>
#include <random>

namespace durvo_test {

class Draw {
 public:
  explicit Draw(std::uint32_t seed) : engine_(seed) {}
  // Uniform in [low, high).
  double real(double low, double high) {
    return low + (high - low) * (static_cast<double>(engine_()) / 4294967296.0);
  }
  // Uniform in [low, high], both inclusive.
  int integer(int low, int high) {
    const auto span = static_cast<std::uint32_t>(high - low + 1);
    return low + static_cast<int>(engine_() % span);
  }
  bool chance(double p) { return real(0.0, 1.0) < p; }

 private:
  std::mt19937 engine_;
};

}  // namespace durvo_test

#endif
