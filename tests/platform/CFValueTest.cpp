/*
 * Checks CFValue's numeric readings, which give a value only when it fits the asked type exactly,
 * along with array filtering, dictionary editing and the array-of-dictionaries test. Integral
 * doubles are accepted; fractions, NaN, infinities, out-of-range values, strings, booleans and
 * empty values give nullopt.
 */
#include "platform/CFValue.h"

#include <gtest/gtest.h>

#include <limits>

using kavelo::platform::CFValue;

TEST(CFValue, UnsignedThirtyTwoBitReadingIsExact)
{
    struct Case {
        CFValue value;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        { CFValue(1), 1u },
        { CFValue(0u), 0u },
        { CFValue(4294967295ull), 4294967295u },
        { CFValue(4294967296ll), std::nullopt },
        { CFValue(-1), std::nullopt },
        { CFValue(69733378.0), 69733378u },
        { CFValue(2.5), std::nullopt },
        { CFValue(std::numeric_limits<double>::quiet_NaN()), std::nullopt },
        { CFValue(std::numeric_limits<double>::infinity()), std::nullopt },
        { CFValue("1"), std::nullopt },
        { CFValue(true), std::nullopt },
        { CFValue(), std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.asUInt32(), c.expected);
}

TEST(CFValue, UnsignedThirtyTwoBitElementsPassOverTheRest)
{
    const CFValue list = CFValue::array({ 7u, -1, 2.5, "3", 4294967296ll, 12.0, CFValue::array({ 5 }), 9 });
    // Only 7, 12.0 and 9 fit; -1, 2.5, the string, 2^32 and the nested array are skipped, and
    // order is kept. A number or a dictionary gives an empty list.
    EXPECT_EQ(list.uint32Elements(), (std::vector<std::uint32_t> { 7, 12, 9 }));
    EXPECT_TRUE(CFValue(7).uint32Elements().empty());
    EXPECT_TRUE(CFValue::dictionary({ { "a", 1 } }).uint32Elements().empty());
}

TEST(CFValue, SixtyFourBitReadings)
{
    EXPECT_EQ(CFValue(18446744073709551615ull).asUInt64(), 18446744073709551615ull);
    EXPECT_EQ(CFValue(18446744073709551615ull).asInt64(), std::nullopt);
    // This double is exactly 2^64, one past the largest unsigned 64-bit value, so it is rejected.
    EXPECT_EQ(CFValue(18446744073709551616.0).asUInt64(), std::nullopt);
    EXPECT_EQ(CFValue(-5).asUInt64(), std::nullopt);
    EXPECT_EQ(CFValue(-5).asInt64(), -5);
    // -2^63 as a double is exactly the smallest int64 and is accepted; 2^63 is one past the
    // largest and is not.
    EXPECT_EQ(CFValue(-9223372036854775808.0).asInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(CFValue(9223372036854775808.0).asInt64(), std::nullopt);
    EXPECT_EQ(CFValue(3000000000u).asInt32(), std::nullopt);
    EXPECT_EQ(CFValue(-7).asInt32(), -7);
    EXPECT_EQ(CFValue(7).numberKind(), CFValue::NumberKind::Signed);
    EXPECT_EQ(CFValue(7u).numberKind(), CFValue::NumberKind::Unsigned);
    EXPECT_EQ(CFValue(7.0).numberKind(), CFValue::NumberKind::Float);
}

TEST(CFValue, DictionariesKeepOrderAndReplaceInPlace)
{
    CFValue d = CFValue::dictionary({ { "b", 1 }, { "a", 2 } });
    // Setting an existing key replaces its value in place, so "b" stays first; a new key is
    // appended at the end.
    d.set("b", "x");
    d.set("c", true);
    ASSERT_EQ(d.asDictionary()->size(), 3u);
    EXPECT_EQ(d.asDictionary()->front().first, "b");
    EXPECT_EQ(*d.find("b")->asString(), "x");
    d.remove("a");
    EXPECT_EQ(d.find("a"), nullptr);
    EXPECT_EQ(CFValue(3).find("a"), nullptr);

    // An empty array counts as an array of dictionaries; a dictionary itself does not.
    EXPECT_TRUE(CFValue::array().isArrayOfDictionaries());
    EXPECT_TRUE(CFValue::array({ CFValue::dictionary() }).isArrayOfDictionaries());
    EXPECT_FALSE(CFValue::array({ CFValue::dictionary(), CFValue(1) }).isArrayOfDictionaries());
    EXPECT_FALSE(CFValue::dictionary().isArrayOfDictionaries());
}
