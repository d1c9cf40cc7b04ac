/*
 * Checks that Url keeps the exact text it was parsed from and reads its parts from that text.
 * parse takes only absolute addresses with a valid scheme and well-formed UTF-8, without spaces or
 * control bytes. fromLocalPath builds file addresses from absolute paths, and equality and hashing
 * follow the stored text.
 */
#include "base/Url.h"

#include <gtest/gtest.h>

#include <unordered_set>

using kavelo::Url;

TEST(Url, KeepsTextByteForByte)
{
    // Nothing is normalised: scheme and host case, escapes such as %7E, dot segments, raw UTF-8
    // and characters such as quotes or braces all stay. Even an invalid escape like %zz is
    // accepted.
    for (const char* text : {
             "https://example.com/a?b=c#d",
             "HTTP://Example.COM/%7Euser/../x",
             "file:///Users/demo/My%20Folder/",
             "https://ex.com/caf\xC3\xA9?q=\"x\"&r=<y>|{}\\^`",
             "about:blank",
             "x:",
             "chrome://newtab/",
             "a+b-c.d:opaque%zz",
         }) {
        const auto url = Url::parse(text);
        ASSERT_TRUE(url) << text;
        EXPECT_EQ(url->text(), text);
        EXPECT_EQ(Url::parse(url->text()), url);
    }
}

TEST(Url, RejectsWhatIsNotAnAbsoluteAddress)
{
    using namespace std::string_literals;
    // The entries cover a missing or digit-led scheme, an underscore in the scheme, spaces,
    // surrounding whitespace, control bytes including DEL and NUL, and malformed UTF-8. isValid
    // must agree with parse on each.
    for (const std::string& text : {
             ""s, "example.com/page"s, "/Users/demo"s, "//host/path"s, ":no-scheme"s, "1http://x"s, "ht_tp://x"s,
             "https://exa mple.com"s, " https://example.com"s, "https://example.com\n"s, "https://example.com/\t"s,
             "https://x/\x7F"s, "https://x/\0y"s,
             "https://x/\xC3"s, // truncated sequence
             "https://x/\xC0\xAF"s, // overlong
             "https://x/\xED\xA0\x80"s, // encoded surrogate
         }) {
        EXPECT_FALSE(Url::parse(text)) << text;
        EXPECT_FALSE(Url::isValid(text)) << text;
    }
}

TEST(Url, Parts)
{
    struct Case {
        const char* text;
        const char* scheme;
        bool isFile;
        const char* host;
        const char* path;
    };
    // host keeps its case and brackets but drops user info and port. path is percent-decoded and
    // stops before query and fragment. Without //, the path is everything after the scheme.
    const Case cases[] = {
        { "https://user:pw@Example.com:8443/a%20b?q#f", "https", false, "Example.com", "/a b" },
        { "HTTP://example.com", "HTTP", false, "example.com", "" },
        { "http://[::1]:8080/x", "http", false, "[::1]", "/x" },
        { "FILE:///Users/demo/My%20Folder/", "FILE", true, "", "/Users/demo/My Folder/" },
        { "file://localhost/tmp/caf%C3%A9", "file", true, "localhost", "/tmp/caf\xC3\xA9" },
        { "file:///tmp/100%", "file", true, "", "/tmp/100%" }, // a stray % stays
        { "file:///tmp/a%00b", "file", true, "", "" }, // decoding to NUL gives no path
        { "mailto:someone@example.com", "mailto", false, "", "someone@example.com" },
    };
    for (const auto& c : cases) {
        const auto url = Url::parse(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->scheme(), c.scheme) << c.text;
        EXPECT_EQ(url->isFileUrl(), c.isFile) << c.text;
        EXPECT_EQ(url->host(), c.host) << c.text;
        EXPECT_EQ(url->path(), c.path) << c.text;
    }
}

TEST(Url, FromLocalPath)
{
    EXPECT_EQ(Url::fromLocalPath("/Users/demo/Projects", true)->text(), "file:///Users/demo/Projects/");
    EXPECT_EQ(Url::fromLocalPath("/Users/demo/Projects/", true)->text(), "file:///Users/demo/Projects/");
    // Space, #, ? and % are escaped so they stay part of the path, and non-ASCII bytes become
    // upper-case hex escapes; path() decodes back to the input.
    EXPECT_EQ(
        Url::fromLocalPath("/tmp/a b#c?d%e\xC3\xA9.txt", false)->text(), "file:///tmp/a%20b%23c%3Fd%25e%C3%A9.txt");
    EXPECT_EQ(Url::fromLocalPath("/tmp/a b#c?d%e\xC3\xA9.txt", false)->path(), "/tmp/a b#c?d%e\xC3\xA9.txt");
    EXPECT_FALSE(Url::fromLocalPath("", false));
    EXPECT_FALSE(Url::fromLocalPath("relative/path", false)); // would otherwise become a host
    EXPECT_FALSE(Url::fromLocalPath(std::string_view("/tmp/a\0b", 8), false));
}

TEST(Url, EqualityAndHashByText)
{
    // Equality compares text, so hosts differing only in case give different Urls, and the set
    // keeps two of its three entries.
    const auto a = *Url::parse("https://example.com/");
    const auto b = *Url::parse("https://EXAMPLE.com/");
    EXPECT_NE(a, b);
    EXPECT_EQ(a, *Url::parse("https://example.com/"));
    const std::unordered_set<Url> set { a, b, *Url::parse("https://example.com/") };
    EXPECT_EQ(set.size(), 2u);
}
