/*
 * Checks Error's file constructors. One gives a fixed domain, code and message, one keeps a
 * description from the caller, and the POSIX one takes an errno value. Its description appends the
 * system text to an optional prefix, joined by ": ".
 */
#include "base/Error.h"

#include <gtest/gtest.h>

#include <cerrno>

using kavelo::Error;

TEST(Error, PlatformFileErrors)
{
    const Error missing = Error::fileNoSuchFile();
    EXPECT_TRUE(missing.is(Error::Domain::File, 4));
    EXPECT_STREQ(missing.what(), "The file doesn\u2019t exist.");

    const Error corrupt = Error::fileReadCorruptFile("Unsupported workspace schema v3; this build supports v2.");
    EXPECT_EQ(corrupt.code(), 259);
    EXPECT_EQ(corrupt.description(), "Unsupported workspace schema v3; this build supports v2.");

    const Error posix = Error::fileSystem(ENOSPC, "Could not write the file");
    EXPECT_EQ(posix.domain(), Error::Domain::Posix);
    EXPECT_EQ(posix.code(), ENOSPC);
    EXPECT_EQ(posix.description(), "Could not write the file: No space left on device");
    EXPECT_EQ(Error::fileSystem(ENOENT).description(), "No such file or directory");
}
