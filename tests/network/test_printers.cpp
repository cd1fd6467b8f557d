/*
 * Compares the text that the network printers write to stdout, byte for byte, with tabs, trailing
 * separators and newlines included. Each test hands a printer small hand-made tables through a
 * helper that captures the output between two marker characters.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "durvo/network.h"
#include "network_test_support.h"

namespace {

using network_test::IntMatrix;
using network_test::Rows;

// Everything the call writes to stdout, bracketed by the test's own printf
// writes so that the printers are seen to share C's buffered stream.
std::string printed(const std::function<void()> &print) {
  // Capture has to start before the first marker is written. The marker waits in C's buffer, so
  // text that bypassed this buffer could land ahead of it and fail the comparison.
  testing::internal::CaptureStdout();
  std::printf("<");
  print();
  std::printf(">");
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(NetworkPrinters, AdjacencyMatrixRowsEndWithSemicolon) {
  IntMatrix adjacency(Rows{{0, 0, 1, 1}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}});
  EXPECT_EQ(printed([&] { printAdjMat(adjacency.get(), 4); }),
            "<0\t0\t1\t1\t;\n0\t0\t1\t0\t;\n0\t0\t0\t1\t;\n0\t0\t0\t0\t;\n>");
}

TEST(NetworkPrinters, InteractionMatrixRowsHaveNoSemicolonOrPlusSign) {
  IntMatrix interactions(Rows{{-1, 0, 1}, {10, -20, 0}});
  EXPECT_EQ(printed([&] { printInterMat(interactions.get(), 2, 3); }),
            "<-1\t0\t1\t\n10\t-20\t0\t\n>");
  IntMatrix no_reactions(Rows{{}, {}});
  EXPECT_EQ(printed([&] { printInterMat(no_reactions.get(), 2, 0); }), "<\n\n>");
}

TEST(NetworkPrinters, TruthTablesBetweenRulers) {
  IntMatrix tables(Rows{{0}, {0, 1}});
  std::vector<int> num_bits = {1, 2};
  // The opening ruler is longer than the closing one, which follows each species' table.
  const std::string open(29, '-');
  const std::string close(24, '-');
  EXPECT_EQ(printed([&] { printTruthTables(tables.get(), num_bits.data(), 2); }),
            "<" + open + "\n0 \n" + close + "\n0 \n1 \n" + close + "\n>");
}

TEST(NetworkPrinters, MinitermTablesWithHeadings) {
  // Species 0: no inputs; species 1: two inputs, no miniterms; species 2: two
  // inputs, three miniterms (printed as given, not interpreted).
  std::vector<int> s2_in0 = {0, 1, 7}, s2_in1 = {-1, 0, 1};
  // Indexed by input first and miniterm second: each printed line is one input across all
  // miniterms, here 0 1 7 for input 0.
  std::vector<int *> s2 = {s2_in0.data(), s2_in1.data()};
  std::vector<int> empty_row;
  std::vector<int *> s1 = {empty_row.data(), empty_row.data()};
  // Species 0 may be null because its input count of 0 leaves no line to print; species 1 has two
  // inputs but no miniterms, hence two bare newlines.
  std::vector<int **> table = {nullptr, s1.data(), s2.data()};
  std::vector<int> num_inputs = {0, 2, 2};
  std::vector<int> count_bits = {0, 0, 3};
  EXPECT_EQ(
      printed([&] { printNminiterms(table.data(), num_inputs.data(), count_bits.data(), 3); }),
      "<\n"
      "Number of miniterms:0\nNumber of n inputs:0\nSpecies 0\n"
      "Number of miniterms:0\nNumber of n inputs:2\nSpecies 1\n\n\n"
      "Number of miniterms:3\nNumber of n inputs:2\nSpecies 2\n0\t1\t7\t\n-1\t0\t1\t\n"
      ">");
}

TEST(NetworkPrinters, ZeroSpecies) {
  // Null arguments show that nothing is read for zero species; only the text outside the species
  // loop remains, a newline or the opening ruler.
  EXPECT_EQ(printed([] { printAdjMat(nullptr, 0); }), "<>");
  EXPECT_EQ(printed([] { printInterMat(nullptr, 0, 3); }), "<>");
  EXPECT_EQ(printed([] { printNminiterms(nullptr, nullptr, nullptr, 0); }), "<\n>");
  EXPECT_EQ(printed([] { printTruthTables(nullptr, nullptr, 0); }),
            "<" + std::string(29, '-') + "\n>");
}

}  // namespace
