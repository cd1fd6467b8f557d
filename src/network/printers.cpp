// Plain-text dumps of network matrices and tables for a person inspecting a
// network. They go through C's buffered stdout so that they interleave in
// order with the caller's own printf output.
#include <cstdio>

#include "durvo/network.h"

extern "C" {

void printAdjMat(int **adjMat, int nSpecies) {
  for (int source = 0; source < nSpecies; ++source) {
    for (int target = 0; target < nSpecies; ++target) std::printf("%d\t", adjMat[source][target]);
    std::fputs(";\n", stdout);
  }
}

void printInterMat(int **interMat, int nSpecies, int nReactions) {
  for (int species = 0; species < nSpecies; ++species) {
    for (int reaction = 0; reaction < nReactions; ++reaction) {
      std::printf("%d\t", interMat[species][reaction]);
    }
    std::putchar('\n');
  }
}

void printNminiterms(int ***minitermTable, int *numInputs, int *countBits, int nSpecies) {
  std::putchar('\n');
  for (int species = 0; species < nSpecies; ++species) {
    std::printf("Number of miniterms:%d\n", countBits[species]);
    std::printf("Number of n inputs:%d\n", numInputs[species]);
    std::printf("Species %d\n", species);
    for (int input = 0; input < numInputs[species]; ++input) {
      for (int miniterm = 0; miniterm < countBits[species]; ++miniterm) {
        std::printf("%d\t", minitermTable[species][input][miniterm]);
      }
      std::putchar('\n');
    }
  }
}

void printTruthTables(int **truthTables, int *numBits, int nSpecies) {
  std::fputs("-----------------------------\n", stdout);
  for (int species = 0; species < nSpecies; ++species) {
    for (int row = 0; row < numBits[species]; ++row)
      std::printf("%d \n", truthTables[species][row]);
    std::fputs("------------------------\n", stdout);
  }
}

}  // extern "C"
