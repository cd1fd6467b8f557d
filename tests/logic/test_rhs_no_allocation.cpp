// The right-hand side is the innermost function of every integration: it
// must not touch the heap. The link wraps malloc, calloc, realloc and the
// global operator new (a GNU-linker feature, so the test is built on Linux
// only), and the wrappers count every allocation made while the right-hand
// side runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "logic_rhs.hpp"
#include "logic_rhs_fixture.hpp"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void count_allocation() {
  if (counting) ++allocations;
}

}  // namespace

extern "C" {
void *__real_malloc(std::size_t size);
void *__real_calloc(std::size_t count, std::size_t size);
void *__real_realloc(void *block, std::size_t size);
void *__wrap_malloc(std::size_t size) {
  count_allocation();
  return __real_malloc(size);
}
void *__wrap_calloc(std::size_t count, std::size_t size) {
  count_allocation();
  return __real_calloc(count, size);
}
void *__wrap_realloc(void *block, std::size_t size) {
  count_allocation();
  return __real_realloc(block, size);
}
// operator new(std::size_t) and operator new[](std::size_t).
void *__real__Znwm(std::size_t size);
void *__real__Znam(std::size_t size);
void *__wrap__Znwm(std::size_t size) {
  count_allocation();
  return __real__Znwm(size);
}
void *__wrap__Znam(std::size_t size) {
  count_allocation();
  return __real__Znam(size);
}
}

namespace {

using durvo::Inhibition;
using durvo_test::append_block;

template <Inhibition variant>
long allocations_in_rhs(durvo_test::LogicRhsRecord &record) {
  allocations = 0;
  counting = true;
  for (int call = 0; call < 10; ++call)
    durvo::logic_rhs<variant>(record.y(), record.ydot(), record.model());
  counting = false;
  return allocations;
}

TEST(LogicRhsAllocation, NoneInEitherVariant) {
  std::vector<double> pars;
  append_block(pars, 0, {}, {}, 1.0);
  append_block(pars, 1, {{0, 0.5, 2.0}}, {0.1, 0.9}, 1.0);
  std::vector<durvo_test::LogicInput> inputs;
  for (int j = 0; j < 12; ++j) inputs.push_back({static_cast<double>(j % 2), 0.4, 2.0});
  append_block(pars, 12, inputs, std::vector<double>(1 << 12, 0.5), 1.0);
  append_block(pars, MAX_INPUTS + 5, {}, {}, 1.0);  // the unreadable-block path too
  durvo_test::LogicRhsRecord record(pars, {0.2, 0.4, 0.6, 0.8}, {0.1, 0.2, 0.3, 0.4});
  EXPECT_EQ(allocations_in_rhs<Inhibition::input>(record), 0);
  EXPECT_EQ(allocations_in_rhs<Inhibition::derivative>(record), 0);
}

// The probe itself: allocations in the counting window are seen. The
// blocks escape through a volatile store, so the compiler cannot drop them.
void *volatile escaped[5];

TEST(LogicRhsAllocation, ProbeSeesAllocations) {
  allocations = 0;
  counting = true;
  escaped[0] = new double(1.0);
  escaped[1] = new double[4];
  escaped[2] = std::malloc(16);
  escaped[3] = std::calloc(2, 8);
  escaped[4] = std::realloc(nullptr, 8);
  counting = false;
  EXPECT_EQ(allocations, 5);
  delete static_cast<double *>(escaped[0]);
  delete[] static_cast<double *>(escaped[1]);
  for (int i = 2; i < 5; ++i) std::free(escaped[i]);
}

}  // namespace
