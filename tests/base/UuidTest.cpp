/*
 * Checks Uuid parsing, formatting, random generation and ordering. parse takes only the hyphenated
 * 36-character form in either case, and the value keeps sixteen bytes in text order. toString
 * writes those bytes in upper case and toLowerString in lower case.
 */
#include "base/Uuid.h"

#include <gtest/gtest.h>

#include <set>

using kavelo::Uuid;

TEST(Uuid, ParsesOnlyTheCanonicalFormInEitherCase)
{
    const auto upper = Uuid::parse("5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90");
    const auto lower = Uuid::parse("5b0c2e7a-8d1f-4c3b-9a6e-2f4d8b1c7e90");
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper, lower);
    EXPECT_EQ(upper->toString(), "5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90");
    EXPECT_EQ(upper->toLowerString(), "5b0c2e7a-8d1f-4c3b-9a6e-2f4d8b1c7e90");
    EXPECT_EQ(upper->bytes()[0], 0x5B);
    EXPECT_EQ(upper->bytes()[15], 0x90);

    // Braces, surrounding spaces, missing or moved hyphens, a non-hex digit, another separator and
    // a prefix are all refused.
    for (const char* text : {
             "",
             "{5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90}",
             " 5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90",
             "5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90 ",
             "5B0C2E7A8D1F4C3B9A6E2F4D8B1C7E90",
             "5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E9G",
             "5B0C2E7A-8D1F-4C3B-9A6E_2F4D8B1C7E90",
             "5B0C2E7-A8D1F-4C3B-9A6E-2F4D8B1C7E90",
             "../../etc/passwd-0000-0000-000000000",
             "urn:uuid:5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90",
         }) {
        EXPECT_FALSE(Uuid::parse(text)) << text;
    }
}

TEST(Uuid, RandomIsVersion4AndDistinct)
{
    std::set<Uuid> seen;
    for (int i = 0; i < 100; ++i) {
        const Uuid u = Uuid::random();
        // The version 4 sits in the high nibble of byte 6, and the variant bits 10 sit in the top
        // of byte 8.
        EXPECT_EQ(u.bytes()[6] >> 4, 4);
        EXPECT_EQ(u.bytes()[8] & 0xC0, 0x80);
        EXPECT_EQ(Uuid::parse(u.toString()), u);
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 100u);
    // Bytes compare from the front: ...0001 has 00 where ...0100 has 01 in byte 14, so it sorts
    // first. Hashes do not depend on the case of the parsed text.
    EXPECT_LT(
        *Uuid::parse("00000000-0000-0000-0000-000000000001"), *Uuid::parse("00000000-0000-0000-0000-000000000100"));
    EXPECT_EQ(std::hash<Uuid>()(*Uuid::parse("5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90")),
        std::hash<Uuid>()(*Uuid::parse("5b0c2e7a-8d1f-4c3b-9a6e-2f4d8b1c7e90")));
}
