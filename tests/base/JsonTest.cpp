/*
 * Tests the JSON reader, JsonValue and the writer. The reader must accept strict JSON with
 * surrounding whitespace and reject anything else with a message and the byte offset of the fault.
 * It also caps nesting at maximumDepth, keeps a duplicate key's last value at its first position,
 * and gives through parse the same values and errors as parseExactly. JsonValue reports integers
 * exactly whatever their notation. The writer emits shortest number forms, fails on non-finite
 * numbers, escapes strings and writes objects indented with sorted keys, so write, read and write
 * again gives the same bytes.
 */
#include "base/Error.h"
#include "base/JsonReader.h"
#include "base/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

using kavelo::Error;
using kavelo::JsonValue;
namespace JsonReader = kavelo::JsonReader;
namespace JsonWriter = kavelo::JsonWriter;
using Status = JsonValue::IntegerStatus;

namespace {

// On a failed read it records a test failure showing the message and offset, and returns a default
// JsonValue so the test can go on.
JsonValue parse(std::string_view text)
{
    auto result = JsonReader::parse(text);
    EXPECT_TRUE(result.value) << text << ": " << result.error.message << " at " << result.error.offset;
    return result.value ? std::move(*result.value) : JsonValue();
}

} // namespace

TEST(JsonReader, ReadsValuesInAnyLayout)
{
    const JsonValue v
        = parse("\xEF\xBB\xBF \t\r\n{\"a\":[true,false,null,\"x\\/y\\\"\\\\\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\","
                "\"caf\xC3\xA9\",-1.5e3,{}],\"b\" : {\"c\" : [ ]}}\n");
    ASSERT_EQ(v.kind(), JsonValue::Kind::Object);
    const auto& a = *v.find("a")->asArray();
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(a[0].asBool(), true);
    EXPECT_EQ(a[1].asBool(), false);
    EXPECT_TRUE(a[2].isNull());
    // The escapes turn into their bytes, and the surrogate pair becomes a single UTF-8 character,
    // not two separate halves.
    EXPECT_EQ(*a[3].asString(), "x/y\"\\\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(*a[4].asString(), "caf\xC3\xA9");
    EXPECT_EQ(a[5].asDouble(), -1500.0);
    EXPECT_TRUE(a[6].asObject()->empty());
    EXPECT_TRUE(v.find("b")->find("c")->asArray()->empty());
    EXPECT_EQ(v.find("missing"), nullptr);
    EXPECT_EQ(parse("\"\"").asString()->size(), 0u);
    // An escaped NUL stays inside the string as one byte instead of ending it.
    EXPECT_EQ(parse("\"\\u0000\"").asString()->size(), 1u);
}

TEST(JsonReader, DuplicateKeyKeepsTheLastValueAtTheFirstPosition)
{
    // "name" appears twice: the object keeps two members, with "name" first and holding the later
    // value.
    const JsonValue v = parse(R"({"name":"first","x":1,"name":"last"})");
    const auto& members = *v.asObject();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].first, "name");
    EXPECT_EQ(*members[0].second.asString(), "last");
}

// An object built from a list of members reads as one built member by member with set().
TEST(JsonValue, AnObjectFromMembersKeepsTheLastValueOfAKeyAtItsFirstPosition)
{
    JsonValue::Object members;
    JsonValue bySet = JsonValue::object();
    // i and i + 25 share a key for i below 15, so 40 insertions leave 25 distinct keys, each
    // holding its last value.
    for (int i = 0; i < 40; ++i) {
        // Keys repeat, some of them long enough to live outside the string's own storage.
        const std::string key = (i % 25 % 3 == 0 ? std::string(40, 'k') : "k") + std::to_string(i % 25);
        members.emplace_back(key, JsonValue(i));
        bySet.set(key, JsonValue(i));
    }
    const JsonValue built = JsonValue::object(std::move(members));
    ASSERT_EQ(built.asObject()->size(), 25u);
    // readsTheSameAs counts member order (see the reordered object below), so this also proves
    // that object() kept first positions just as set() does.
    EXPECT_TRUE(built.readsTheSameAs(bySet));
    EXPECT_TRUE(JsonValue::object({}).readsTheSameAs(JsonValue::object()));
}

TEST(JsonReader, RejectsWhatIsNotStrictJson)
{
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::size_t offset;
    };
    const Case cases[] = {
        { "", 0 },
        { "   ", 3 },
        { "{", 1 },
        { "[1,]", 3 },
        { "{\"a\":1,}", 7 },
        { "{\"a\" 1}", 5 },
        { "{a:1}", 1 },
        { "[1 2]", 3 },
        { "01", 1 },
        { "-", 1 },
        { "1.", 2 },
        { ".5", 0 },
        { "+1", 0 },
        { "1e", 2 },
        { "1e+", 3 },
        { "NaN", 0 },
        { "-Infinity", 1 },
        { "'a'", 0 },
        { "tru", 0 },
        { "\"a\" \"b\"", 4 },
        { "\"\\x\"", 1 },
        { "\"a\tb\"", 2 },
        { "\"a\nb\"", 2 },
        { "\"\\ud800\"", 1 },
        { "\"\\udc00\"", 1 },
        { "\"\\ud800\\u0041\"", 1 },
        { "\"\\u12G4\"", 3 },
        { "\"\xFF\"", 1 },
        { "\"\xC0\xAF\"", 1 },
        { "\"\xED\xA0\x80\"", 1 },
        { "\"unterminated", 13 },
        { "{}\0"s, 2 },
        { "\xEF\xBB\xBF\xEF\xBB\xBF{}", 3 },
        { "\xFF\xFE{\0}\0"s, 0 },
        { "/* comment */ {}", 0 },
    };
    for (const auto& c : cases) {
        const auto result = JsonReader::parse(c.text);
        EXPECT_FALSE(result.value) << c.text;
        EXPECT_FALSE(result.error.message.empty()) << c.text;
        EXPECT_EQ(result.error.offset, c.offset) << c.text << ": " << result.error.message;
    }
}

TEST(JsonReader, LimitsNesting)
{
    // Exactly maximumDepth brackets are accepted and one more is refused with "too deeply nested";
    // 100000 unclosed openers of either kind are refused as well.
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(JsonReader::parse(nested(JsonReader::maximumDepth)).value);
    const auto tooDeep = JsonReader::parse(nested(JsonReader::maximumDepth + 1));
    EXPECT_FALSE(tooDeep.value);
    EXPECT_EQ(tooDeep.error.message, "too deeply nested");
    EXPECT_FALSE(JsonReader::parse(std::string(100000, '[')).value);
    EXPECT_FALSE(JsonReader::parse(std::string(100000, '{')).value);
}

// The reader's fast path (simdjson) must read every text exactly as its own parser does: the same
// values, the same refusals with the same fault and position.
// "-0" as a number (at the end, or before a comma, a bracket, a brace or white space) is found
// wherever it stands in a text; "-0" followed by anything else is not.
TEST(JsonReader, FindsANegativeZeroWherever)
{
    // The text is `at` filler characters, "-0", the suffix, and then at % 7 'y' characters. With
    // an empty suffix, "-0" ends the text only when at % 7 is 0 (at = 7 gives "xxxxxxx-0", true;
    // at = 8 adds a 'y', false). Otherwise the expected result depends only on whether the suffix
    // starts with a delimiter, whatever filler comes before.
    for (const char* after : { "", ",", "]", "}", " ", "\n", "\t", "\r", "1", ".5", "e1", "a", "-" }) {
        for (std::size_t at = 0; at < 40; ++at) {
            for (const char filler : { 'x', '-', '0' }) {
                std::string text(at, filler);
                text += "-0";
                text += after;
                text += std::string(static_cast<std::size_t>(at % 7), 'y');
                const std::string_view tail(after);
                const bool ends = tail.empty() ? at % 7 == 0 : tail.find_first_of(",]} \n\t\r") == 0;
                EXPECT_EQ(kavelo::mayHoldNegativeZero(text), ends) << at << " " << filler << " [" << text << "]";
            }
        }
    }
    EXPECT_FALSE(kavelo::mayHoldNegativeZero(""));
    EXPECT_FALSE(kavelo::mayHoldNegativeZero("-"));
    EXPECT_TRUE(kavelo::mayHoldNegativeZero("-0"));
    // A hyphen and zero inside a string followed by a digit does not count, but the free-standing
    // -0 before the ] does; "-0.0" and "-01" are followed by other characters and are not matched.
    EXPECT_TRUE(kavelo::mayHoldNegativeZero("[\"2026-05-01\", -0]"));
    EXPECT_FALSE(kavelo::mayHoldNegativeZero("[\"2026-05-01\", -0.0, -01]"));
}

TEST(JsonReader, FastPathReadsAsTheParserDoes)
{
    using namespace std::string_literals;
    std::string manyKeys = "{";
    for (int i = 0; i < 40; ++i)
        manyKeys += "\"k" + std::to_string(i % 25) + "\":" + std::to_string(i) + (i < 39 ? "," : "}");
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // 300000 copies of "0.5," are 1'200'000 bytes.
    std::string large = "[";
    for (int i = 0; i < 300000; ++i)
        large += "0.5,";
    large += "\"\xC3\xA9\"]"; // over a megabyte: read with a parser of its own
    // The list mixes accepted and refused texts: integers near the int64 and uint64 limits, zero
    // and negative-zero forms, exponents that overflow or underflow, nesting at and past the
    // limit, invalid escapes and bytes, and trailing content.
    const std::string texts[] = {
        large,
        R"({"a":[true,false,null,"x\/y\"\\\b\f\n\r\t\u00e9\ud83d\ude00","café",-1.5e3,{}],"b":{"c":[]}})",
        R"({"name":"first","x":1,"name":"last"})",
        manyKeys,
        "[0,1.5,0.1,412,-1,1e-1,-2.5e-3,9007199254740993,9223372036854775807,-9223372036854775808]",
        "[0,-0,-0.0,0.0,1.0,1e2,10e-1,-1,412,1.5,1e-1,0.1,1e400,-1e400,1e-400,-0e5]",
        "[9007199254740993,9223372036854775807,9223372036854775808,-9223372036854775808,"
        "-9223372036854775809,18446744073709551615,18446744073709551616,123456789012345678901234567890]",
        "[\"2025-02-19T10:00:00Z\",\"8E3C5A71-2D4B-4F90-B6C8-1A7E9D2F4C36\",\"a-0\",-0]",
        "\"\\u0000\"",
        "\xEF\xBB\xBF {\"a\":1}",
        nested(JsonReader::maximumDepth),
        nested(JsonReader::maximumDepth + 1),
        nested(1100),
        "",
        "[1,]",
        "{\"a\" 1}",
        "01",
        "1.",
        "NaN",
        "tru",
        "truex",
        "\"a\tb\"",
        "\"\\ud800\"",
        "\"\\udc00\"",
        "\"\\ud800\\u0041\"",
        "\"\xFF\"",
        "\"\xED\xA0\x80\"",
        "{}\0"s,
        "\xEF\xBB\xBF\xEF\xBB\xBF{}",
        "[1] 2",
        "{\"a\":1}}",
    };
    for (const auto& text : texts) {
        const auto read = JsonReader::parse(text);
        const auto exact = JsonReader::parseExactly(text);
        // Both readers must first agree on accepting or refusing; then they must agree on the
        // value, or on the exact offset and message of the refusal.
        ASSERT_EQ(read.value.has_value(), exact.value.has_value()) << text;
        if (read.value) {
            EXPECT_TRUE(read.value->readsTheSameAs(*exact.value)) << text;
        } else {
            EXPECT_EQ(read.error.offset, exact.error.offset) << text;
            EXPECT_EQ(read.error.message, exact.error.message) << text;
        }
    }
    // readsTheSameAs treats 1 and 1.0 as equal but tells 0 from -0.0, and member order matters.
    EXPECT_TRUE(parse("[1]").readsTheSameAs(parse("[1.0]")));
    EXPECT_FALSE(parse("[0]").readsTheSameAs(parse("[-0.0]")));
    EXPECT_FALSE(parse(R"({"a":1,"b":2})").readsTheSameAs(parse(R"({"b":2,"a":1})")));
}

TEST(JsonValue, IntegersAreReadExactlyWhateverTheirNotation)
{
    constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
    constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* text;
        Status status; // within int64
        std::int64_t value;
        Status uint32Status;
    };
    // status is measured against int64 and uint32Status against 0 to 4294967295: -1 fits int64 but
    // not uint32, 4294967296 is one past uint32, fractions are NotAnInteger, and a huge exponent
    // is OutOfRange while a huge negative one is NotAnInteger.
    const Case cases[] = {
        { "0", Status::InRange, 0, Status::InRange },
        { "-0", Status::InRange, 0, Status::InRange },
        { "412", Status::InRange, 412, Status::InRange },
        { "1.0", Status::InRange, 1, Status::InRange },
        { "1e2", Status::InRange, 100, Status::InRange },
        { "10e-1", Status::InRange, 1, Status::InRange },
        { "0.000e5", Status::InRange, 0, Status::InRange },
        { "1.5", Status::NotAnInteger, 0, Status::NotAnInteger },
        { "1e-1", Status::NotAnInteger, 0, Status::NotAnInteger },
        { "-1", Status::InRange, -1, Status::OutOfRange },
        { "4294967295", Status::InRange, 4294967295, Status::InRange },
        { "4294967296", Status::InRange, 4294967296, Status::OutOfRange },
        { "9007199254740993", Status::InRange, 9007199254740993, Status::OutOfRange },
        { "9223372036854775807", Status::InRange, int64Max, Status::OutOfRange },
        { "9223372036854775808", Status::OutOfRange, 0, Status::OutOfRange },
        { "-9223372036854775808", Status::InRange, int64Min, Status::OutOfRange },
        { "-9223372036854775809", Status::OutOfRange, 0, Status::OutOfRange },
        { "18446744073709551616", Status::OutOfRange, 0, Status::OutOfRange },
        { "1e999999999999999999999", Status::OutOfRange, 0, Status::OutOfRange },
        { "1e-999999999999999999999", Status::NotAnInteger, 0, Status::NotAnInteger },
    };
    for (const auto& c : cases) {
        const JsonValue v = parse(c.text);
        EXPECT_EQ(v.integerStatus(int64Min, int64Max), c.status) << c.text;
        // 4294967295 is 2^32 - 1, the largest uint32.
        EXPECT_EQ(v.integerStatus(0, 4294967295), c.uint32Status) << c.text;
        if (c.status == Status::InRange) {
            EXPECT_EQ(v.asInt64(), c.value) << c.text;
        } else {
            EXPECT_FALSE(v.asInt64()) << c.text;
        }
    }
    EXPECT_EQ(JsonValue("x").integerStatus(0, 1), Status::NotAnInteger);
    // 1e17 is exactly a whole double, so asInt64 gives it; 0.5 gives nothing.
    EXPECT_EQ(JsonValue(1e17).asInt64(), 100000000000000000);
    EXPECT_FALSE(JsonValue(0.5).asInt64());
}

TEST(JsonValue, DoublesFromText)
{
    // Overflow gives signed infinity, underflow gives 0, "-0.0" keeps its sign, and a string value
    // is not a double.
    EXPECT_EQ(parse("0.1").asDouble(), 0.1);
    EXPECT_EQ(parse("1e400").asDouble(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parse("-1e400").asDouble(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(parse("1e-400").asDouble(), 0.0);
    EXPECT_TRUE(std::signbit(*parse("-0.0").asDouble()));
    EXPECT_FALSE(JsonValue("1").asDouble());
}

TEST(JsonWriter, NumbersInTheirShortestForm)
{
    struct Case {
        double value;
        const char* text;
    };
    // Each text is the shortest one that reads back as the same double; 9999999999999998 stays
    // whole while 1e16 switches to exponent form with a sign and at least two exponent digits.
    const Case cases[] = {
        { 1600, "1600" },
        { 2, "2" },
        { 0.5, "0.5" },
        { 0.1, "0.1" },
        { 0.1 + 0.2, "0.30000000000000004" },
        { -0.0, "0" },
        { 0.0, "0" },
        { -12.25, "-12.25" },
        { 1e-4, "0.0001" },
        { 1.5e-5, "1.5e-05" },
        { 9999999999999998, "9999999999999998" },
        { 1e16, "1e+16" },
        { 1.2345e20, "1.2345e+20" },
        { 5e-324, "5e-324" },
        { 1.7976931348623157e308, "1.7976931348623157e+308" },
        { -2.5e-7, "-2.5e-07" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonWriter::formatNumber(c.value), c.text);
        EXPECT_EQ(JsonWriter::write(JsonValue(c.value)), c.text);
    }
    // Integer values are written exactly, including the int64 limits and the uint32 maximum.
    EXPECT_EQ(JsonWriter::write(JsonValue(std::numeric_limits<std::int64_t>::max())), "9223372036854775807");
    EXPECT_EQ(JsonWriter::write(JsonValue(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
    EXPECT_EQ(JsonWriter::write(JsonValue(std::uint32_t { 4294967295 })), "4294967295");
    // Parsed numbers: integers exactly, others through the double.
    EXPECT_EQ(JsonWriter::write(parse("9007199254740993")), "9007199254740993");
    EXPECT_EQ(JsonWriter::write(parse("1.0")), "1");
    EXPECT_EQ(JsonWriter::write(parse("0.10")), "0.1");
    EXPECT_EQ(JsonWriter::write(parse("1e300")), "1e+300");
    // Zero has one form, whatever its sign, so writing what was read is stable.
    EXPECT_EQ(JsonWriter::write(parse("-1e-400")), "0");
    EXPECT_EQ(JsonWriter::write(parse("-0")), "0");
    EXPECT_EQ(JsonWriter::write(parse("-0.0")), "0");
    // A fraction that rounds to a large whole double is written as that double's integer, which
    // reads back as itself (its exponent form would read back as another integer).
    EXPECT_EQ(JsonWriter::write(parse("900901234563456789.1")), "900901234563456768");
    EXPECT_EQ(JsonWriter::write(parse("900901234563456768")), "900901234563456768");
    // This fraction rounds to the same double as 1e16, yet comes out as the integer, unlike
    // JsonValue(1e16), which is written as "1e+16"; 1e19 lies above the int64 range and keeps
    // exponent form.
    EXPECT_EQ(JsonWriter::write(parse("10000000000000000.5")), "10000000000000000");
    EXPECT_EQ(JsonWriter::write(parse("1e19")), "1e+19");
}

TEST(JsonWriter, NonFiniteNumbersFailTheWrite)
{
    // A non-finite number anywhere, even nested in an array, fails the whole write with an
    // Encoding-domain Error that carries a description.
    for (const double value : { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
             std::numeric_limits<double>::quiet_NaN() }) {
        JsonValue doc = JsonValue::object();
        doc.set("ok", 1);
        JsonValue inner = JsonValue::array();
        inner.append(value);
        doc.set("bad", inner);
        try {
            (void)JsonWriter::write(doc);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), Error::Domain::Encoding);
            EXPECT_FALSE(error.description().empty());
        }
    }
    // 1e400 reads as infinity, so writing the parsed value fails too.
    EXPECT_THROW((void)JsonWriter::write(parse("1e400")), Error);
}

TEST(JsonWriter, StringEscapes)
{
    struct Case {
        std::string text;
        const char* written;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        { "file:///Users/demo/", R"("file:\/\/\/Users\/demo\/")" },
        { "a\"b\\c", R"("a\"b\\c")" },
        { "\n\r\t\b\f", R"("\n\r\t\b\f")" },
        { "\x01\x1f\0"s, R"("\u0001\u001f\u0000")" },
        { "\x7F", "\"\x7F\"" },
        { "caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x80\xA8", "\"caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x80\xA8\"" },
        { "bad\xFF", "\"bad\xEF\xBF\xBD\"" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonWriter::write(JsonValue(c.text)), c.written);
        const auto back = JsonReader::parse(c.written);
        ASSERT_TRUE(back.value);
        // The invalid byte was replaced on writing, so that case cannot read back as its input.
        if (c.text != "bad\xFF") {
            EXPECT_EQ(*back.value->asString(), c.text);
        }
    }
}

// Keys are sorted by byte value, so "Alpha" comes before lowercase keys and "sourceWindowID"
// before "sourceWindowIndex"; each level indents by two spaces, keys and values are separated by "
// : ", and an empty container holds one blank line.
TEST(JsonWriter, PrettySortedLayout)
{
    JsonValue doc = JsonValue::object();
    doc.set("zeta", true);
    doc.set("Alpha", nullptr);
    doc.set("sourceWindowIndex", 0);
    doc.set("sourceWindowID", 412);
    doc.set("emptyArray", JsonValue::array());
    doc.set("emptyObject", JsonValue::object());
    JsonValue nested = JsonValue::object();
    nested.set("list", JsonValue::Array { JsonValue::Array { 1, 2.5 }, JsonValue::array(), "x" });
    nested.set("inner", JsonValue::object());
    doc.set("nested", nested);

    EXPECT_EQ(JsonWriter::write(doc),
        "{\n"
        "  \"Alpha\" : null,\n"
        "  \"emptyArray\" : [\n"
        "\n"
        "  ],\n"
        "  \"emptyObject\" : {\n"
        "\n"
        "  },\n"
        "  \"nested\" : {\n"
        "    \"inner\" : {\n"
        "\n"
        "    },\n"
        "    \"list\" : [\n"
        "      [\n"
        "        1,\n"
        "        2.5\n"
        "      ],\n"
        "      [\n"
        "\n"
        "      ],\n"
        "      \"x\"\n"
        "    ]\n"
        "  },\n"
        "  \"sourceWindowID\" : 412,\n"
        "  \"sourceWindowIndex\" : 0,\n"
        "  \"zeta\" : true\n"
        "}");
    // Empty containers at the top level keep the same blank-line layout.
    EXPECT_EQ(JsonWriter::write(JsonValue::array()), "[\n\n]");
    EXPECT_EQ(JsonWriter::write(JsonValue::object()), "{\n\n}");

    // Reading the output and writing it again gives the same bytes.
    const std::string first = JsonWriter::write(doc);
    // Reading the written text back and writing it again must give the same bytes.
    EXPECT_EQ(JsonWriter::write(parse(first)), first);
}
