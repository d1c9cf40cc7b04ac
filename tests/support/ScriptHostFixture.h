#pragma once

#include "async/Async.h"
#include "base/Url.h"
#include "engine/adapters/AppleScript.h"
#include "platform/SimFixture.h"
#include "platform/sim/SimScriptHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kavelo::testing {

// The simulated desktop with its script host installed as the script runner, one display.
class ScriptHostTest : public SimTest {
protected:
    ScriptHostTest() { desk.addDisplay({ .frame = Rect(0, 0, 1440, 900) }); }

    sim::SimScriptHost host { desk };

    template <class T> T run(async::Task<T> task) { return executor.run(std::move(task)); }

    // Starts `task`, lets `after` of virtual time pass, cancels it and runs it to its end.
    template <class T> T cancelAfter(async::Task<T> task, std::chrono::nanoseconds after)
    {
        auto handle = async::spawn(executor, std::move(task));
        executor.runFor(after);
        handle.cancel();
        executor.runUntilIdle();
        return handle.takeResult();
    }
};

inline Url url(const std::string& text)
{
    auto parsed = Url::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : *Url::parse("about:invalid");
}

inline std::vector<Url> urls(const std::vector<std::string>& texts)
{
    std::vector<Url> out;
    for (const auto& text : texts)
        out.push_back(url(text));
    return out;
}

inline std::vector<std::string> texts(const std::vector<Url>& addresses)
{
    std::vector<std::string> out;
    for (const auto& address : addresses)
        out.push_back(address.text());
    return out;
}

} // namespace kavelo::testing
