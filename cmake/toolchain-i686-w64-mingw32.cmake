# Cross compilation for 32-bit Windows with Debian's mingw-w64 compilers.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(DURVO_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${DURVO_MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${DURVO_MINGW_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${DURVO_MINGW_TRIPLE}-windres)

# SSE2 doubles instead of the x87 unit's extended precision, and no fused
# multiply-adds: double arithmetic rounds as on the 64-bit builds, so the
# written order of every formula is the order of its roundings.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -ffp-contract=off")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -ffp-contract=off")

# Libraries and headers come from the mingw sysroot and from the prefixes the
# caller adds to CMAKE_PREFIX_PATH (the cross-built SUNDIALS); programs from
# the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${DURVO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Test programs of the target run under wine.
find_program(DURVO_WINE wine)
if(DURVO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DURVO_WINE})
endif()
