/* Marks the functions that a library build exports; everything else stays
 * hidden. */
#ifndef DURVO_EXPORT_H
#define DURVO_EXPORT_H

#if defined(_WIN32)
#define DURVO_EXPORT
#elif defined(__GNUC__)
#define DURVO_EXPORT __attribute__((visibility("default")))
#else
#define DURVO_EXPORT
#endif

#endif
