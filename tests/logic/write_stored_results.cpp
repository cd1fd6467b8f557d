// Writes the lines that test_stored_results compares with, for the
// right-hand side this binary links: write_stored_results <file>. Run only to
// pin results anew after a deliberate change of them.
#include <cstdio>

#include "stored_results.hpp"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
    return 2;
  }
  std::FILE *file = std::fopen(argv[1], "w");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(file, "# Results pinned bit for bit (exact hexadecimal doubles; any NaN as nan).\n");
  for (const stored_results::Scenario &scenario : stored_results::scenarios())
    for (const std::string &line : stored_results::run_scenario(scenario, 1))
      std::fprintf(file, "%s\n", line.c_str());
  return std::fclose(file) == 0 ? 0 : 1;
}
