#include "engine/model/FileAddress.h"

#include <gtest/gtest.h>

using namespace kavelo;

TEST(FileAddress, NormalizedPath)
{
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases {
        { "file:///Users/a/Notes.txt", "/Users/a/Notes.txt" },
        { "file:///Users//a///Notes.txt", "/Users/a/Notes.txt" }, // repeated slashes
        { "file:///Users/a/", "/Users/a" }, // no final slash
        { "file:///Users/a/b/..", "/Users/a" }, // a final ".." takes its step away too
        { "file:///Users/a/.", "/Users/a" }, { "file:///Users/./a/x/../Notes.txt", "/Users/a/Notes.txt" },
        { "file:///Users/a/b/../../..", "/" }, { "file:///../Users", "/Users" }, // never above the root
        { "file:///", "/" }, { "file:////", "/" }, { "file:///..", "/" },
        { "file:///Users/a/...", "/Users/a/..." }, // three dots are a name
        { "file:///Users/a/.hidden", "/Users/a/.hidden" },
        { "file:///Users/a/caf%C3%A9.txt", "/Users/a/caf\u00E9.txt" }, // percent-decoded
        { "file:///Users/a/x/%2E%2E/Notes.txt", "/Users/a/Notes.txt" }, // encoded dot steps count
        { "file://localhost/Users/a/Notes.txt?x=1#top", "/Users/a/Notes.txt" }, // host, query, fragment
        { "FILE:///Users/A", "/Users/A" }, // the scheme in any case; the path's case stays
        { "https://example.com/a/../b", std::nullopt }, { "file:relative/Notes.txt", std::nullopt },
        { "file:", std::nullopt }, { "file:///Users/a%00b", std::nullopt }, // does not decode to a path
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(FileAddress::normalizedPath(*Url::parse(text)), expected) << text;
}
