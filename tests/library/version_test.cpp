// The version the library tells is the one of its headers and of the project.

#include <gtest/gtest.h>

#include <string>

#include "slurox/slurox.hpp"

namespace {

TEST(Version, TheLibraryTellsTheVersionOfItsHeadersAndOfTheProject) {
  const slurox::Version v = slurox::version();
  EXPECT_EQ(v, (slurox::Version{SLUROX_VERSION_MAJOR, SLUROX_VERSION_MINOR, SLUROX_VERSION_PATCH}));
  EXPECT_EQ(std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch),
            SLUROX_PROJECT_VERSION);
  EXPECT_STREQ(SLUROX_VERSION_STRING, SLUROX_PROJECT_VERSION);
}

}  // namespace
