# Cross build for 32-bit Windows with the mingw-w64 i686 compilers:
#
#   cmake --preset windows-i686     (or -DCMAKE_TOOLCHAIN_FILE=<this file>)
#
# The programs it makes run on Windows, or here under wine, which is the
# emulator CMake uses for them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(SLUROX_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${SLUROX_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SLUROX_MINGW_TRIPLET}-g++)
set(CMAKE_Fortran_COMPILER ${SLUROX_MINGW_TRIPLET}-gfortran)
set(CMAKE_RC_COMPILER ${SLUROX_MINGW_TRIPLET}-windres)

# SSE2 arithmetic rather than the x87 unit: every operation is rounded to
# double as on 64-bit Linux, so both builds write the same digits.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_Fortran_FLAGS_INIT "-msse2 -mfpmath=sse")

set(CMAKE_FIND_ROOT_PATH /usr/${SLUROX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(SLUROX_WINE wine)
if(SLUROX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SLUROX_WINE})
endif()
