#pragma once

#include "platform/CFValue.h"
#include "platform/ObjectRuntime.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kavelo::sim {

class SimDesktop;

// The simulated object runtime: classes registered by name, each with the selectors its instances
// respond to and a function that receives their messages. Misuse that would crash a real process
// (a message an instance does not respond to, releasing an object twice, popping autorelease pools
// out of order) throws std::logic_error, so a test sees it.
class SimObjectRuntime final : public platform::ObjectRuntime {
public:
    struct Instance {
        std::uint64_t id = 0;
        std::string className;
        std::vector<platform::CFValue> initArguments; // what its initialiser was given
    };

    struct ClassDefinition {
        std::set<std::string, std::less<>> selectors; // what its instances respond to
        // Receives a message sent to an instance. For an initialiser the answer says whether the
        // instance initialised (false: the initialiser answers nil); otherwise it is not used.
        std::function<bool(Instance& self, std::string_view selector, const std::vector<platform::CFValue>& arguments)>
            receive;
    };

    struct Counters {
        int classLookups = 0;
        int instancesCreated = 0; // alloc
        int releases = 0;
        int poolPushes = 0;
        int poolPops = 0;
        std::map<std::string, int, std::less<>> messages; // by selector

        int messagesOf(std::string_view selector) const;
    };

    explicit SimObjectRuntime(SimDesktop& desktop);

    void registerClass(std::string name, ClassDefinition definition);
    void removeClass(std::string_view name);
    // nullptr when no such class is registered. Changes take effect at the next call.
    ClassDefinition* classDefinition(std::string_view name);

    const Counters& counters() const { return m_counters; }
    // Instances created and not yet released.
    std::size_t liveInstances() const { return m_instances.size(); }
    // Autorelease pools pushed and not yet popped.
    std::size_t openPools() const { return m_pools.size(); }

    // platform::ObjectRuntime
    platform::ObjCClass objc_lookUpClass(std::string_view name) override;
    bool instancesRespondToSelector(platform::ObjCClass cls, std::string_view selector) override;
    platform::ObjCObject alloc(platform::ObjCClass cls) override;
    platform::ObjCObject objc_msgSend(platform::ObjCObject receiver, std::string_view selector,
        const std::vector<platform::CFValue>& arguments) override;
    void release(platform::ObjCObject object) override;
    std::uint64_t objc_autoreleasePoolPush() override;
    void objc_autoreleasePoolPop(std::uint64_t token) override;

private:
    const std::string* className(platform::ObjCClass cls) const;

    SimDesktop& d;
    std::map<std::string, ClassDefinition, std::less<>> m_classes;
    std::map<std::string, std::uint64_t, std::less<>> m_classHandles; // stable per name
    std::map<std::uint64_t, Instance> m_instances;
    std::vector<std::uint64_t> m_pools;
    std::uint64_t m_nextHandle = 0x0C1A55;
    std::uint64_t m_nextObject = 0x0B1EC7;
    std::uint64_t m_nextPool = 1;
    Counters m_counters;
};

} // namespace kavelo::sim
