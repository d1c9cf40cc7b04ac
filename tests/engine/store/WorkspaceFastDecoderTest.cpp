/*
 * Tests that reading a workspace file gives one answer however it is read: for each input,
 * `Store::decode` and `Store::decodeExactly` must yield the same workspace or the same error,
 * compared as text by `outcome`. The inputs are the encoder's own output, a worked example file,
 * hand edits of the encoded sample built with `replaced` and `nested`, and every file of the fuzz
 * corpus. `WorkspaceFastDecoder::decode` is also called directly, and must read well-formed files
 * itself and return no value for a fixed set of inputs it leaves to the exact path.
 */
#include "engine/store/WorkspaceFastDecoder.h"

#include "base/Error.h"
#include "engine/store/Store.h"
#include "engine/store/UnsupportedSchemaError.h"
#include "support/StoreSamples.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace kavelo;
using namespace kavelo::testing;

namespace {

std::string readFile(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes as they are on disk, so a test file with odd line endings or
    // invalid UTF-8 reaches the decoders unchanged.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a decoding gives, as text: the workspace's file form, or the error's kind, code and
// description.
template <class Decode> std::string outcome(Decode decode, std::string_view bytes)
{
    try {
        // Encoding the decoded workspace turns it into comparable text, so a difference in any
        // field shows up as a string mismatch.
        return "workspace\n" + Store::encode(decode(bytes));
    } catch (const UnsupportedSchemaError& error) {
        // The `isNewer` flag is part of the text, so two schema refusals with the same code and
        // description but different directions still compare unequal.
        return "unsupported " + std::to_string(error.isNewer()) + " " + std::to_string(error.code()) + " "
            + error.description();
    } catch (const Error& error) {
        // The domain enum is cast to int because `std::to_string` takes no enumeration; an error
        // differing only in domain still gives different text.
        return "error " + std::to_string(static_cast<int>(error.domain())) + " " + std::to_string(error.code()) + " "
            + error.description();
    }
}

void expectSameReading(std::string_view bytes, const std::string& what)
{
    SCOPED_TRACE(what);
    // The trace labels any mismatch with the case's name, since one loop runs many inputs through
    // this single expectation.
    EXPECT_EQ(outcome(Store::decode, bytes), outcome(Store::decodeExactly, bytes));
}

// `text` with the first occurrence of `from` replaced by `to`.
std::string replaced(std::string text, std::string_view from, std::string_view to)
{
    const auto at = text.find(from);
    // A pattern that no longer appears in the encoding fails the test here. The text is then
    // returned unedited rather than passed to `replace` at `npos`, which would throw.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

std::string nested(int depth)
{
    // For example, depth 3 gives "[[[]]]", three arrays nested inside one another with nothing in
    // them.
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

std::string base()
{
    // The cases edit exact substrings of this encoding, such as "\"scale\" : 2", so they depend on
    // the encoder's spacing and key order.
    return Store::encode(workspace("Base", "2025-03-04T10:00:00Z"));
}

} // namespace

TEST(WorkspaceFastDecoder, ReadsWrittenFilesItself)
{
    const std::string example = readFile(std::filesystem::path(KAVELO_TEST_DATA_DIR) / "worked-example.json");
    for (const std::string& text : { base(), example }) {
        // Both files must be read by the quick decoder itself, not only agreed on. An empty result
        // here would pass the comparison below but fail this check.
        EXPECT_TRUE(WorkspaceFastDecoder::decode(text).has_value());
        // The first 80 bytes of the text serve as the trace label.
        expectSameReading(text, text.substr(0, 80));
    }
}

// Whatever the quick path reads, it reads as the JSON tree does; whatever it leaves, the exact
// path reads or refuses, with the same error either way.
TEST(WorkspaceFastDecoder, GivesTheExactPathsWorkspaceOrError)
{
    const std::string text = base();
    // Each case changes the first match in the sample, or wraps, cuts or prefixes the whole text.
    // It covers duplicate and escaped keys, number edge cases, schema versions, encoding faults,
    // structural faults and nesting depth.
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "a key given twice keeps its last value", replaced(text, "{", "{\n  \"name\" : \"First\",") },
        { "an escaped key", replaced(text, "\"icon\"", "\"ic\\u006fn\"") },
        { "unknown keys", replaced(text, "{", "{\"extra\": {\"a\": [1, 2.5, null, true]}, ") },
        { "a null optional", replaced(text, "\"title\" : \"notes.txt\"", "\"title\" : null") },
        { "a null required", replaced(text, "\"name\" : \"Base\"", "\"name\" : null") },
        { "a missing required", replaced(text, "\"icon\" : \"square.stack.3d.up\",", "") },
        { "a string for a number", replaced(text, "\"scale\" : 2", "\"scale\" : \"2\"") },
        { "-0 as a double", replaced(text, "\"scale\" : 2", "\"scale\" : -0") },
        { "-0 as an integer", replaced(text, "\"index\" : 1", "\"index\" : -0") },
        { "a whole number with a fraction", replaced(text, "\"scale\" : 2", "\"scale\" : 2.0") },
        { "a whole number with an exponent", replaced(text, "\"scale\" : 2", "\"scale\" : 2e0") },
        { "a fraction", replaced(text, "\"scale\" : 2", "\"scale\" : 2.5") },
        { "a number beyond a double", replaced(text, "\"scale\" : 2", "\"scale\" : 1e400") },
        { "a number too small for a double", replaced(text, "\"scale\" : 2", "\"scale\" : 1e-400") },
        { "an index with a fraction", replaced(text, "\"index\" : 1", "\"index\" : 1.5") },
        { "an index beyond int64", replaced(text, "\"index\" : 1", "\"index\" : 9223372036854775808") },
        { "a window number beyond 32 bits",
            replaced(text, "\"sourceWindowID\" : 77", "\"sourceWindowID\" : 4294967296") },
        { "a negative window number", replaced(text, "\"sourceWindowID\" : 77", "\"sourceWindowID\" : -1") },
        { "a window number as 77.0", replaced(text, "\"sourceWindowID\" : 77", "\"sourceWindowID\" : 77.0") },
        { "schema version 1", replaced(text, "\"schemaVersion\" : 2", "\"schemaVersion\" : 1") },
        { "schema version 3", replaced(text, "\"schemaVersion\" : 2", "\"schemaVersion\" : 3") },
        { "schema version 0", replaced(text, "\"schemaVersion\" : 2", "\"schemaVersion\" : 0") },
        { "schema version 2.0", replaced(text, "\"schemaVersion\" : 2", "\"schemaVersion\" : 2.0") },
        { "schema version 2.5", replaced(text, "\"schemaVersion\" : 2", "\"schemaVersion\" : 2.5") },
        { "schema version 1e400", replaced(text, "\"schemaVersion\" : 2", "\"schemaVersion\" : 1e400") },
        { "a bad identifier", replaced(text, "5B0C2E7A-", "5B0C2E7X-") },
        { "a bad date", replaced(text, "2025-03-04T10:00:00Z", "2025-13-04T10:00:00Z") },
        { "a bad address", replaced(text, "https:\\/\\/example.com\\/", "not an address") },
        { "a bad clean slate", replaced(text, "{", "{\"cleanSlate\": \"nope\", ") },
        { "a clean slate", replaced(text, "{", "{\"cleanSlate\": \"quit\", ") },
        { "a rectangle of three numbers", replaced(text, "\"frame\" : [\n", "\"frame\" : [[1, 2, 3], \n") },
        { "a byte-order mark", "\xEF\xBB\xBF" + text },
        { "two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + text },
        { "invalid UTF-8", replaced(text, "\"Base\"", "\"B\xFF\"") },
        { "an overlong sequence", replaced(text, "\"Base\"", "\"B\xC0\xAF\"") },
        { "a lone surrogate", replaced(text, "\"Base\"", "\"B\\ud800\"") },
        { "a control character", replaced(text, "\"Base\"", "\"B\x01\"") },
        { "a trailing comma", replaced(text, "\"teal\"", "\"teal\",") },
        { "text after the value", text + " x" },
        { "a cut text", text.substr(0, text.size() / 2) },
        { "a top-level array", "[" + text + "]" },
        { "nesting deeper than a workspace", replaced(text, "{", "{\"extra\": " + nested(100) + ", ") },
        { "nesting beyond the limit", replaced(text, "{", "{\"extra\": " + nested(600) + ", ") },
        { "nothing", "" },
    };
    for (const auto& [what, bytes] : cases)
        expectSameReading(bytes, what);
}

// The quick path leaves to the exact one what simdjson reads differently from the JSON tree.
TEST(WorkspaceFastDecoder, LeavesWhatItCannotReadExactly)
{
    const std::string text = base();
    // These four inputs, -0, 2.0, nesting 600 deep and schema version 3, must get no value from
    // the quick decoder. Matching outcomes alone would not show which decoder produced them.
    for (const std::string& bytes :
        { replaced(text, "\"scale\" : 2", "\"scale\" : -0"), replaced(text, "\"scale\" : 2", "\"scale\" : 2.0"),
            replaced(text, "{", "{\"extra\": " + nested(600) + ", "),
            replaced(text, "\"schemaVersion\" : 2", "\"schemaVersion\" : 3") })
        EXPECT_FALSE(WorkspaceFastDecoder::decode(bytes).has_value()) << bytes.substr(0, 120);
}

TEST(WorkspaceFastDecoder, ReadsTheDecoderCorpusAsTheExactPath)
{
    // The corpus sits two levels above the test data folder, under "fuzz/corpus/decoder".
    const auto corpus = std::filesystem::path(KAVELO_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / "decoder";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        expectSameReading(readFile(entry.path()), entry.path().filename().string());
        ++files;
    }
    // Counting the files stops an empty or missing corpus folder from letting the test pass with
    // nothing compared.
    EXPECT_GT(files, 0);
}
