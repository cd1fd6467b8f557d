// The checker of logic parameter vectors: plain C++, so these also run under
// the sanitizers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "logic_vector_check.hpp"

namespace {

using durvo::ControlReads;
using durvo::Inhibition;

// Three species: no inputs; one input (state 0); two inputs (INPUT_ON, state 1).
const std::vector<double> three_species = {0, 0.5,                     //
                                           1, 0,   0.5, 2, 0, 1,   1,  //
                                           2, -1,  0.5, 2, 1, 0.5, 2, 0, 0, 0, 1, 1};

// Everything one call of the checker yields, so that a test can look at the verdict, the control
// rows reported and the text together.
struct Outcome {
  bool valid;
  ControlReads reads;
  std::string message;
};

// Leaving n_pars negative passes the vector's own length as the declared one.
Outcome check(const std::vector<double> &x, int n_states, Inhibition variant,
              long long n_pars = -1) {
  Outcome outcome{};
  // Starts as an empty string, so that line building the std::string below is well defined even
  // when the checker writes no message.
  char message[640] = "";
  // Checked in a buffer of exactly the vector's length, so that any read past
  // it shows under AddressSanitizer.
  std::vector<double> exact(x);
  outcome.valid = durvo::check_logic_vector(
      exact.data(), n_pars < 0 ? static_cast<long long>(exact.size()) : n_pars, n_states, variant,
      &outcome.reads, message, sizeof message);
  outcome.message = message;
  return outcome;
}

TEST(LogicVectorCheck, WellFormedVectorsPassAndReportTheControlRowsRead) {
  const Outcome input = check(three_species, 3, Inhibition::input);
  ASSERT_TRUE(input.valid) << input.message;
  EXPECT_TRUE(input.reads.any);
  EXPECT_EQ(input.reads.highest_row, 1);  // state 1, input 2 of species 3
  // Species and inputs are reported from 0, unlike in the messages: 2 is species 3 and 1 is its
  // second input.
  EXPECT_EQ(input.reads.reading_species, 2);
  EXPECT_EQ(input.reads.reading_input, 1);

  const Outcome derivative = check(three_species, 3, Inhibition::derivative);
  ASSERT_TRUE(derivative.valid) << derivative.message;
  EXPECT_EQ(derivative.reads.highest_row, 2);  // species 3 itself
  // In this variant the control row belongs to the species, not to one of its inputs, which -1
  // marks.
  EXPECT_EQ(derivative.reads.reading_input, -1);

  // Blocks without inputs, and INPUT_ON/INPUT_OFF inputs, read no control.
  const Outcome none = check({0, 1, -3, 1, 0.7, 1, 1, -2, 0, 0, 0, 1, 1}, 4, Inhibition::input);
  // The 13 entries form four blocks. The counts 0, -3 and 0.7 all mean no inputs and take two
  // entries each (count and one parameter); the last block has one input and takes seven.
  ASSERT_TRUE(none.valid) << none.message;
  EXPECT_FALSE(none.reads.any);
  // No species: nothing is read, even from an empty vector.
  EXPECT_TRUE(check({}, 0, Inhibition::derivative).valid);
}

TEST(LogicVectorCheck, CountsAndIndicesTruncateTowardZero) {
  // 1.9 inputs is one; -1.5 is INPUT_ON; -0.5 is state 0; -2.9 is INPUT_OFF.
  EXPECT_TRUE(check({1.9, -1.5, 1, 1, 0, 1, 1}, 1, Inhibition::input).valid);
  const Outcome zero = check({1, -0.5, 1, 1, 0, 1, 1}, 1, Inhibition::input);
  ASSERT_TRUE(zero.valid);
  // Validity alone would not tell truncation from rounding down: -1 is a valid index too, but
  // reads no control row.
  EXPECT_EQ(zero.reads.highest_row, 0);
  EXPECT_TRUE(check({1, -2.9, 1, 1, 0, 1, 1}, 1, Inhibition::input).valid);
}

// The full vector has 21 entries in blocks of 2, 7 and 12. The cuts fall inside blocks and also
// exactly between them, at lengths 2 and 9, where the next species has no count at all.
TEST(LogicVectorCheck, EveryShortenedVectorIsRejected) {
  for (std::size_t length = 0; length < three_species.size(); ++length) {
    const std::vector<double> shorter(three_species.begin(), three_species.begin() + length);
    for (Inhibition variant : {Inhibition::input, Inhibition::derivative}) {
      const Outcome outcome = check(shorter, 3, variant);
      EXPECT_FALSE(outcome.valid) << "length " << length;
      EXPECT_NE(outcome.message.find("model: \"x\""), std::string::npos) << outcome.message;
    }
  }
}

// The position counts from 0 while the message counts from 1, so position 13 must be reported as
// x[14].
struct BrokenEntry {
  std::size_t position;
  double value;
  const char *message_part;
};

class LogicVectorBrokenEntry : public ::testing::TestWithParam<BrokenEntry> {};

TEST_P(LogicVectorBrokenEntry, IsRejectedWithItsPosition) {
  std::vector<double> x = three_species;
  // The length stays 21, so a larger count can also fail by making its block overrun the vector.
  x[GetParam().position] = GetParam().value;
  const Outcome outcome = check(x, 3, Inhibition::input);
  EXPECT_FALSE(outcome.valid);
  EXPECT_NE(outcome.message.find(GetParam().message_part), std::string::npos) << outcome.message;
}

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// A block with m > 0 inputs takes 2 + 3m + 2^m entries, so 4 inputs need 2 + 12 + 16 = 30, more
// than the 21 present. Index 3 is the first past the three states and -3 the first below "off".
// The values 1e300 and 2.5e9 do not fit a 32-bit int, so they must be refused with their original
// value in the message, not a narrowed one.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogicVectorBrokenEntry,
    ::testing::Values(
        BrokenEntry{0, nan, "x\"[1], the input count of species 1, is NaN"},
        BrokenEntry{2, inf, "x\"[3], the input count of species 2, is Inf"},
        BrokenEntry{9, -inf, "x\"[10], the input count of species 3, is -Inf"},
        BrokenEntry{9, 31, "species 3 declares 31 inputs; at most 30"},
        BrokenEntry{9, 1e300, "species 3 declares 1.0000000000000001e+300 inputs"},
        // 30 inputs would be allowed, but need 2 + 90 + 2^30 entries.
        BrokenEntry{9, 30, "block of species 3 (30 inputs) takes x[10] to x[1073741925]"},
        BrokenEntry{0, 4, "block of species 1 (4 inputs) takes x[1] to x[30]"},
        BrokenEntry{3, nan, "x\"[4], the index of input 1 of species 2, is NaN"},
        BrokenEntry{3, 3,
                    "index of input 1 of species 2, is 3; an input is -2 (off), -1 (on) "
                    "or a 0-based state index from 0 to 2"},
        BrokenEntry{3, -3, "is -3;"}, BrokenEntry{13, 2.5e9, "is 2500000000;"},
        BrokenEntry{13, -inf, "x\"[14], the index of input 2 of species 3, is -Inf"}));

}  // namespace
