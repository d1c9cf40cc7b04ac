/*
 * Checks BrowserRestorePlan::make, which turns saved browser windows and the currently live ones
 * into steps. Each step names a live window index to add tabs to, or no index for a new window.
 * Addresses already open anywhere are left out. A saved window that is partly open goes into the
 * window showing the rest. Other saved windows may take an empty live window, or an unused one
 * when reuse is on.
 */
#include "engine/adapters/BrowserRestorePlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kavelo;
using BrowserRestorePlan::Step;

namespace {

std::vector<Url> urls(const std::vector<std::string>& names)
{
    std::vector<Url> out;
    for (const auto& name : names)
        out.push_back(*Url::parse(name.find(':') == std::string::npos ? "https://" + name + ".test/" : name));
    return out;
}

ContextWindow saved(const std::vector<std::string>& names)
{
    // Saved windows carry no index, while live ones carry the browser's index, or none when it is
    // unknown.
    return ContextWindow(std::nullopt, std::nullopt, urls(names));
}

ContextWindow live(std::optional<std::int64_t> index, const std::vector<std::string>& names)
{
    return ContextWindow(index, std::nullopt, urls(names));
}

Step step(std::optional<std::int64_t> index, const std::vector<std::string>& names)
{
    return Step { index, urls(names) };
}

struct Case {
    const char* name;
    std::vector<ContextWindow> saved;
    std::vector<ContextWindow> live;
    bool reuse;
    std::vector<Step> expected;
};

} // namespace

TEST(BrowserRestorePlan, Plans)
{
    // In "matched steps come first", the second saved window matches live window 7 through b. Its
    // step for c therefore comes before the new window for a, even though a was saved first.
    const std::vector<Case> cases {
        { "nothing saved", {}, { live(0, { "a" }) }, true, {} },
        { "everything open in two windows", { saved({ "a", "b" }) }, { live(0, { "a" }), live(1, { "b" }) }, true, {} },
        { "the missing part goes into the window showing the rest", { saved({ "a", "c" }) }, { live(0, { "a" }) }, true,
            { step(0, { "c" }) } },
        { "no live window: new windows, each address once", { saved({ "a", "b" }), saved({ "b", "c" }) }, {}, true,
            { step(std::nullopt, { "a", "b" }), step(std::nullopt, { "c" }) } },
        { "repeats within a window", { saved({ "a", "a", "b" }) }, {}, true, { step(std::nullopt, { "a", "b" }) } },
        { "matched steps come first", { saved({ "a" }), saved({ "b", "c" }) }, { live(7, { "b" }) }, false,
            { step(7, { "c" }), step(std::nullopt, { "a" }) } },
        { "reuse on: the one window takes one saved window, the next gets a new one",
            { saved({ "a" }), saved({ "b" }) }, { live(3, { "x" }) }, true,
            { step(3, { "a" }), step(std::nullopt, { "b" }) } },
        { "reuse off: new windows", { saved({ "a" }), saved({ "b" }) }, { live(3, { "x" }) }, false,
            { step(std::nullopt, { "a" }), step(std::nullopt, { "b" }) } },
        { "an empty window takes the first pending window; reuse off", { saved({ "a" }), saved({ "b" }) },
            { live(2, {}) }, false, { step(2, { "a" }), step(std::nullopt, { "b" }) } },
        { "an empty window takes the first pending window only; reuse on",
            { saved({ "a" }), saved({ "b" }), saved({ "c" }) }, { live(2, {}) }, true,
            { step(2, { "a" }), step(std::nullopt, { "b" }), step(std::nullopt, { "c" }) } },
        { "reuse on: an empty window first, then the unused shown one, then new windows",
            { saved({ "a" }), saved({ "b" }), saved({ "c" }) }, { live(0, { "x" }), live(1, {}) }, true,
            { step(1, { "a" }), step(0, { "b" }), step(std::nullopt, { "c" }) } },
        { "a window without index is never named, its addresses count as open", { saved({ "a", "b" }) },
            { live(std::nullopt, { "a" }) }, true, { step(std::nullopt, { "b" }) } },
        { "only web addresses, runs split",
            { saved({ "file:///etc/", "https://a.test/chrome://newtab/https://b.test/" }) }, {}, true,
            { step(std::nullopt, { "a", "b" }) } },
    };
    // The last case drops the file address and splits one text holding several addresses, keeping
    // only its web runs, a and b.
    for (const Case& c : cases)
        EXPECT_EQ(BrowserRestorePlan::make(c.saved, c.live, c.reuse), c.expected) << c.name;
}
