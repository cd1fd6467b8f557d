/* The part of MATLAB's MEX interface that the plug-in meets, written for
 * this project: the array type MATLAB passes (opaque here; the plug-in never
 * looks inside), the entry MATLAB calls, and the one function of the toolbox
 * runtime libSharedDURVO that the entry hands every call to. */
#ifndef DURVO_MEX_INTERFACE_H
#define DURVO_MEX_INTERFACE_H

#include "durvo/model.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct mxArray mxArray;

/* The entry is the plug-in's only exported name. */
#if defined(_WIN32)
#define DURVO_MEX_ENTRY __declspec(dllexport)
#else
#define DURVO_MEX_ENTRY __attribute__((visibility("default")))
#endif

/* run_mexFunction lives in libSharedDURVO; whoever builds a runtime of that
 * name defines DURVO_BUILDING_SHARED_DURVO to export it instead. */
#if defined(_WIN32) && defined(DURVO_BUILDING_SHARED_DURVO)
#define DURVO_SHARED_DURVO_API __declspec(dllexport)
#elif defined(_WIN32)
#define DURVO_SHARED_DURVO_API __declspec(dllimport)
#else
#define DURVO_SHARED_DURVO_API __attribute__((visibility("default")))
#endif

DURVO_MEX_ENTRY void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

/* Serves one MATLAB call of a model plug-in: reads prhs, creates plhs, and
 * integrates with the plug-in's right-hand side and hooks (in the order of
 * the record's callback slots). The plug-in ignores the result. */
DURVO_SHARED_DURVO_API int run_mexFunction(int nlhs, mxArray *plhs[], int nrhs,
                                           const mxArray *prhs[], CVRhsFn rhs,
                                           DURVO_obs_fn obs_function,
                                           DURVO_obs_fn sens_obs_function,
                                           DURVO_y_at_tcon_fn y_at_tcon);

#ifdef __cplusplus
}
#endif

#endif
