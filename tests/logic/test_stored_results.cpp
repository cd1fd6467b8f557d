// Every result of the pinned runs (objective values, states, observables,
// sensitivities, counters and failure codes) must match the stored fixture
// bit for bit: a faster or restructured simulation may not move any of them.
// A NaN only has to stay a NaN (see stored_results.hpp).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "stored_results.hpp"

namespace {

// The fixture's lines grouped by scenario (the text before the first '/' or
// ' ' of a line).
std::map<std::string, std::vector<std::string>> stored_lines() {
  std::map<std::string, std::vector<std::string>> by_scenario;
  std::ifstream file(DURVO_STORED_RESULTS);
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    by_scenario[line.substr(0, line.find_first_of("/ "))].push_back(line);
  }
  return by_scenario;
}

const std::map<std::string, std::vector<std::string>> &stored() {
  static const std::map<std::string, std::vector<std::string>> lines = stored_lines();
  return lines;
}

void expect_same_lines(const std::vector<std::string> &expected,
                       const std::vector<std::string> &actual) {
  ASSERT_EQ(expected.size(), actual.size());
  int reported = 0;
  for (std::size_t i = 0; i < expected.size() && reported < 5; ++i) {
    if (expected[i] == actual[i]) continue;
    ADD_FAILURE() << "line " << i << "\n  stored: " << expected[i].substr(0, 400)
                  << "\n  now:    " << actual[i].substr(0, 400);
    ++reported;
  }
}

}  // namespace

namespace stored_results {
void PrintTo(const Scenario &scenario, std::ostream *os) { *os << scenario.name; }
}  // namespace stored_results

namespace {

class StoredResults : public ::testing::TestWithParam<stored_results::Scenario> {};

TEST_P(StoredResults, BitForBit) {
  const stored_results::Scenario &scenario = GetParam();
  const auto found = stored().find(scenario.name);
  ASSERT_NE(found, stored().end()) << "no stored lines for " << scenario.name;
  expect_same_lines(found->second, stored_results::run_scenario(scenario, 1));
  // The objective's values do not depend on the team size.
  if (scenario.problem && scenario.experiments.size() > 1)
    expect_same_lines(found->second, stored_results::run_scenario(scenario, 4));
}

INSTANTIATE_TEST_SUITE_P(Runs, StoredResults, ::testing::ValuesIn(stored_results::scenarios()),
                         [](const ::testing::TestParamInfo<stored_results::Scenario> &info) {
                           return info.param.name;
                         });

TEST(StoredResults, FixtureHasNoOtherScenario) {
  std::size_t known = 0;
  for (const stored_results::Scenario &scenario : stored_results::scenarios())
    known += stored().count(scenario.name);
  EXPECT_EQ(known, stored().size());
  EXPECT_EQ(known, stored_results::scenarios().size());
}

}  // namespace
