/*
 * The version of slurox, for C and for C++.
 *
 * The numbers are those of the project (its CMake version, which the build
 * checks against them) and of the shared libraries (libslurox.so.0.1.0). The
 * C++ interface keeps its ABI within a minor version: a program built against
 * 0.1.x runs with any 0.1 library; a new minor version may change the
 * interface, and the libraries' soname changes with the major one.
 * slurox::version() (C++) and slurox_version() (C, in libslurox.so) tell the
 * version of the library a program runs with, which may be newer than the
 * header it was built with.
 */
#ifndef SLUROX_VERSION_H
#define SLUROX_VERSION_H

#define SLUROX_VERSION_MAJOR 0
#define SLUROX_VERSION_MINOR 1
#define SLUROX_VERSION_PATCH 0
#define SLUROX_VERSION_STRING "0.1.0"
/* One number that orders the versions: 10000 major + 100 minor + patch. */
#define SLUROX_VERSION_NUMBER \
  (10000 * SLUROX_VERSION_MAJOR + 100 * SLUROX_VERSION_MINOR + SLUROX_VERSION_PATCH)

#ifdef __cplusplus
#include "slurox/api.hpp"

namespace slurox::inline v1 {

struct Version {
  int major = 0;
  int minor = 0;
  int patch = 0;
  bool operator==(const Version&) const = default;
};

// The version of the library the program runs with.
SLUROX_CPP_API Version version();

}  // namespace slurox::inline v1
#endif

#endif
