/* Logic network utilities. Matrices are arrays of row pointers; every result
 * is a fresh malloc block (rows first, then the pointer block) that the
 * caller releases with free. When the heap refuses any block that a result or
 * the working data of a call needs, the function returns NULL and keeps
 * nothing it allocated: no row, no inner block. No function throws. */
#ifndef DURVO_NETWORK_H
#define DURVO_NETWORK_H

#include "durvo/export.h"

#ifdef __cplusplus
extern "C" {
#endif

DURVO_EXPORT int **getAdjacencyMatrix(int **interMat, int nSpecies, int nReactions);
DURVO_EXPORT int *findStates(int **adjMat, int nSpecies);
DURVO_EXPORT int *getNumInputs(int **adjMat, int nSpecies);
DURVO_EXPORT int *getStateIndex(int **adjMat, int nSpecies);
DURVO_EXPORT int *getNumBits(int *numInputs, int nSpecies);
DURVO_EXPORT int **get_input_index(int **adjMat, int nSpecies, int *numInputs);

DURVO_EXPORT int *decimal2binary(int value, int nBits);
DURVO_EXPORT int **getTruthTables(int **adjMat, int **interMat, int **notMat, int *isState,
                                  int *numInputs, int *numBits, int nSpecies, int nReactions);
DURVO_EXPORT int *get_count_bits(int nSpecies, int **truthTables, int *numBits);
DURVO_EXPORT int **get_truth_tables_index(int nSpecies, int **truthTables, int *numBits,
                                          int *countBits);
DURVO_EXPORT int ***get_support_truth_tables(int nSpecies, int *numInputs);

DURVO_EXPORT void printAdjMat(int **adjMat, int nSpecies);
DURVO_EXPORT void printInterMat(int **interMat, int nSpecies, int nReactions);
DURVO_EXPORT void printNminiterms(int ***minitermTable, int *numInputs, int *countBits,
                                  int nSpecies);
DURVO_EXPORT void printTruthTables(int **truthTables, int *numBits, int nSpecies);

#ifdef __cplusplus
}
#endif

#endif
