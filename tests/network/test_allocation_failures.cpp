// A full heap in the network utilities: each request a call makes of the heap
// (malloc, calloc and the global operator new) is refused in turn. Every
// refusal must give NULL, leave no block behind and let no exception out, and
// the call after it must give what the call gave before. The link wraps the
// allocator (tests/support/heap_watch.hpp); the network is derived before any
// watch starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <vector>

#include "durvo/network.h"
#include "heap_watch.hpp"
#include "network_test_support.h"

namespace {

using heap_test::HeapWatch;
using network_test::DerivedNetwork;
using network_test::IntMatrix;
using network_test::Rows;
using network_test::take_list;
using network_test::take_rows;

constexpr int kSpecies = 4;
constexpr int kReactions = 3;

// The four-species network in every form the functions take.
struct Network {
  IntMatrix interactions{network_test::four_species_interactions()};
  IntMatrix negations{network_test::four_species_negations()};
  DerivedNetwork derived =
      network_test::derive(network_test::four_species_interactions(),
                           network_test::four_species_negations(), kSpecies, kReactions);
  IntMatrix adjacency{derived.adjacency};
  IntMatrix truth_tables{derived.truth_tables};
};

Rows take_species_list(void *result, Network &) {
  return {take_list(static_cast<int *>(result), kSpecies)};
}

Rows take_matrix_rows(void *result, const std::vector<int> &lengths) {
  return take_rows(static_cast<int **>(result), lengths);
}

// Every species' assignments one after the other, each species' block and
// then the outer block released as a caller does.
Rows take_support(void *result, Network &net) {
  int ***support = static_cast<int ***>(result);
  Rows all;
  for (int species = 0; species < kSpecies; ++species) {
    const int inputs = net.derived.num_inputs[species];
    const Rows rows = take_rows(support[species], std::vector<int>(1 << inputs, inputs));
    all.insert(all.end(), rows.begin(), rows.end());
  }
  std::free(support);
  return all;
}

struct Call {
  const char *name;
  void *(*run)(Network &);  // makes no request of its own
  Rows (*take)(void *result, Network &);
  int result_blocks;  // blocks of the result: each is made to fail at least once
};

void PrintTo(const Call &c, std::ostream *os) { *os << c.name; }

const Call kCalls[] = {
    {"getAdjacencyMatrix",
     [](Network &n) -> void * {
       return getAdjacencyMatrix(n.interactions.get(), kSpecies, kReactions);
     },
     [](void *r, Network &) { return take_matrix_rows(r, std::vector<int>(kSpecies, kSpecies)); },
     1 + kSpecies},
    {"findStates", [](Network &n) -> void * { return findStates(n.adjacency.get(), kSpecies); },
     take_species_list, 1},
    {"getNumInputs", [](Network &n) -> void * { return getNumInputs(n.adjacency.get(), kSpecies); },
     take_species_list, 1},
    {"getStateIndex",
     [](Network &n) -> void * { return getStateIndex(n.adjacency.get(), kSpecies); },
     take_species_list, 1},
    {"getNumBits",
     [](Network &n) -> void * { return getNumBits(n.derived.num_inputs.data(), kSpecies); },
     take_species_list, 1},
    {"get_input_index",
     [](Network &n) -> void * {
       return get_input_index(n.adjacency.get(), kSpecies, n.derived.num_inputs.data());
     },
     [](void *r, Network &n) { return take_matrix_rows(r, n.derived.num_inputs); }, 1 + kSpecies},
    {"decimal2binary", [](Network &) -> void * { return decimal2binary(6, 4); },
     [](void *r, Network &) { return Rows{take_list(static_cast<int *>(r), 4)}; }, 1},
    {"getTruthTables",
     [](Network &n) -> void * {
       return getTruthTables(n.adjacency.get(), n.interactions.get(), n.negations.get(),
                             n.derived.is_state.data(), n.derived.num_inputs.data(),
                             n.derived.num_bits.data(), kSpecies, kReactions);
     },
     [](void *r, Network &n) { return take_matrix_rows(r, n.derived.num_bits); }, 1 + kSpecies},
    {"get_count_bits",
     [](Network &n) -> void * {
       return get_count_bits(kSpecies, n.truth_tables.get(), n.derived.num_bits.data());
     },
     take_species_list, 1},
    {"get_truth_tables_index",
     [](Network &n) -> void * {
       return get_truth_tables_index(kSpecies, n.truth_tables.get(), n.derived.num_bits.data(),
                                     n.derived.count_bits.data());
     },
     [](void *r, Network &n) { return take_matrix_rows(r, n.derived.count_bits); }, 1 + kSpecies},
    {"get_support_truth_tables",
     [](Network &n) -> void * {
       return get_support_truth_tables(kSpecies, n.derived.num_inputs.data());
     },
     take_support,
     // The outer block; per species its block of rows and one digit array
     // per row (species 0 and 1 have one row, species 2 and 3 four).
     1 + (1 + 1) + (1 + 1) + (1 + 4) + (1 + 4)},
};

class NetworkAllocationFailures : public testing::TestWithParam<Call> {};

TEST_P(NetworkAllocationFailures, EachRefusalGivesNullAndKeepsNothing) {
  const Call &c = GetParam();
  Network net;
  const Rows expected = c.take(c.run(net), net);
  int failing = 1;
  for (;; ++failing) {
    SCOPED_TRACE(testing::Message() << "request " << failing << " refused");
    HeapWatch failing_one(HeapWatch::Answer::fail_one, failing);
    void *result = c.run(net);
    failing_one.stop();
    if (failing_one.requests() < failing) {
      // Every request was served: the result is whole, and it is all that
      // the call kept.
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(failing_one.blocks_kept(), c.result_blocks);
      EXPECT_EQ(c.take(result, net), expected);
      break;
    }
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(failing_one.blocks_kept(), 0);
    failing_one.release_kept();
    EXPECT_EQ(c.take(c.run(net), net), expected);
  }
  EXPECT_GT(failing, c.result_blocks);
}

INSTANTIATE_TEST_SUITE_P(Calls, NetworkAllocationFailures, testing::ValuesIn(kCalls),
                         [](const testing::TestParamInfo<Call> &info) { return info.param.name; });

}  // namespace
