#include "engine/model/ChromiumURLCodec.h"

#include <gtest/gtest.h>

using namespace kavelo;
namespace Codec = kavelo::ChromiumURLCodec;

namespace {

// Reduces decoded addresses to their text so results compare against plain string lists.
std::vector<std::string> texts(const std::vector<Url>& urls)
{
    std::vector<std::string> out;
    for (const auto& url : urls)
        out.push_back(url.text());
    return out;
}

} // namespace

TEST(ChromiumURLCodec, DecodesOneField)
{
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "https://example.com/a?b#c", { "https://example.com/a?b#c" } },
        { "http://example.com", { "http://example.com" } }, { "chrome://newtab/", {} }, { "", {} },
        { "about:blank", {} }, { "chrome://settings/", {} }, { "file:///Users/demo/", {} },
        { "data:text/plain,hi", {} }, { "HTTPS://example.com/", {} }, { "Http://example.com/", {} },
        { "example.com/page", {} }, { " https://example.com/", {} }, // no trimming
        { "https://a.example/chrome://newtab/https://b.example/", { "https://a.example/", "https://b.example/" } },
        { "chrome://newtab/chrome://newtab/https://b.example/", { "https://b.example/" } },
        { "https://a.example/?next=chrome://newtab/", { "https://a.example/?next=" } },
        { "https://a.example/chrome://newtab/about:blankchrome://newtab/http://c.example/x",
            { "https://a.example/", "http://c.example/x" } },
        { "chrome://newtab", {} }, // not the separator, and not a web address
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts(Codec::decodeField(c.text)), c.expected) << c.text;
}

TEST(ChromiumURLCodec, DecodesListsInOrderAndIsStable)
{
    const std::vector<std::string> input { "https://a.example/", "chrome://newtab/", "https://b.example/", "ftp://x/",
        "https://c.example/chrome://newtab/https://d.example/" };
    const auto decoded = Codec::decode(input);
    const std::vector<std::string> expected { "https://a.example/", "https://b.example/", "https://c.example/",
        "https://d.example/" };
    EXPECT_EQ(texts(decoded), expected);
    // Decoding the output again, as text or as Url values, must give the same list.
    EXPECT_EQ(texts(Codec::decode(texts(decoded))), expected);
    EXPECT_EQ(Codec::decode(decoded), decoded);
    // An empty list decodes to an empty list.
    EXPECT_TRUE(Codec::decode(std::vector<std::string> {}).empty());
}
