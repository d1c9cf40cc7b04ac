/*
 * Pins the version string and the program name to fixed values.
 */
#include "base/Version.h"

#include <gtest/gtest.h>

TEST(Version, IsSemantic)
{
    EXPECT_EQ(kavelo::version(), "0.1.0");
    EXPECT_EQ(kavelo::kProgramName, "Kavelo");
}
