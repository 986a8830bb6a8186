#include "slurox/version.h"

namespace slurox::inline v1 {

// The numbers of the headers the library was built with.
Version version() {
  return {SLUROX_VERSION_MAJOR, SLUROX_VERSION_MINOR, SLUROX_VERSION_PATCH};
}

}  // namespace slurox::inline v1
