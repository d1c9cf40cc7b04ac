// A platform that passes every call to another one and tells a test of each accessibility call
// on an application's elements before it is made: where the program stands at the moment a call
// that may block (an application that does not answer) begins.
#pragma once

#include "platform/Platform.h"

#include <functional>
#include <memory>
#include <utility>

namespace kavelo::test {

class WatchedAccessibility final : public platform::Platform, private platform::AccessibilityAPI {
public:
    explicit WatchedAccessibility(platform::Platform& inner)
        : m_inner(inner)
    {
    }

    // Called before each call on an element (a read, a write, an action, a time-out); not before
    // the trust checks, which never wait for an application.
    void setBeforeCall(std::function<void()> call) { m_beforeCall = std::move(call); }

    platform::AccessibilityAPI& accessibility() override { return *this; }
    platform::DynamicLoader& loader() override { return m_inner.loader(); }
    platform::CoreGraphics& coreGraphics() override { return m_inner.coreGraphics(); }
    platform::Screens& screens() override { return m_inner.screens(); }
    platform::RunningApplications& applications() override { return m_inner.applications(); }
    platform::ProcessInfo& processInfo() override { return m_inner.processInfo(); }
    platform::LogSink& log() override { return m_inner.log(); }
    platform::ObjectRuntime& objectRuntime() override { return m_inner.objectRuntime(); }
    platform::Launching& launching() override { return m_inner.launching(); }
    platform::FileManager& fileManager() override { return m_inner.fileManager(); }
    std::shared_ptr<platform::ScriptRunner> scriptRunner() override { return m_inner.scriptRunner(); }

private:
    platform::AccessibilityAPI& inner() { return m_inner.accessibility(); }
    void before()
    {
        if (m_beforeCall)
            m_beforeCall();
    }

    bool isProcessTrusted() override { return inner().isProcessTrusted(); }
    bool isProcessTrustedWithOptions(bool prompt) override { return inner().isProcessTrustedWithOptions(prompt); }
    platform::AXUIElement createApplication(std::int32_t pid) override { return inner().createApplication(pid); }
    platform::AXCopyResult copyAttributeValue(platform::AXUIElement element, std::string_view attribute) override
    {
        before();
        return inner().copyAttributeValue(element, attribute);
    }
    platform::AXError setAttributeValue(
        platform::AXUIElement element, std::string_view attribute, const platform::AXValue& value) override
    {
        before();
        return inner().setAttributeValue(element, attribute, value);
    }
    platform::AXError performAction(platform::AXUIElement element, std::string_view action) override
    {
        before();
        return inner().performAction(element, action);
    }
    platform::AXError setMessagingTimeout(platform::AXUIElement element, float seconds) override
    {
        before();
        return inner().setMessagingTimeout(element, seconds);
    }

    platform::Platform& m_inner;
    std::function<void()> m_beforeCall;
};

} // namespace kavelo::test
