#pragma once
// What the C++ library (libslurox_cpp) exports: every other symbol of it is
// hidden. The Windows build ships SLUROX.dll, whose C routines alone are its
// interface, and no C++ library.

#if defined(_WIN32) || defined(__CYGWIN__)
#define SLUROX_CPP_API
#else
#define SLUROX_CPP_API __attribute__((visibility("default")))
#endif
