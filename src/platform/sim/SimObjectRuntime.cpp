/*
 * Simulates an object runtime for tests. Classes are registered by name and keep one handle per
 * name. alloc records an instance under a fresh id. objc_msgSend checks the class's selector set
 * and then hands the message to its receive function. Every entry point except the two pool calls
 * settles the desktop first, so scheduled changes land before the call is answered. The counters
 * keep tallies by kind and by selector for tests to read.
 */
#include "platform/sim/SimObjectRuntime.h"

#include "platform/sim/SimDesktop.h"

#include <stdexcept>

namespace kavelo::sim {

using platform::ObjCClass;
using platform::ObjCObject;

// A selector that was never sent reads as 0, and the lookup adds no entry to the map.
int SimObjectRuntime::Counters::messagesOf(std::string_view selector) const
{
    const auto it = messages.find(selector);
    return it == messages.end() ? 0 : it->second;
}

SimObjectRuntime::SimObjectRuntime(SimDesktop& desktop)
    : d(desktop)
{
}

void SimObjectRuntime::registerClass(std::string name, ClassDefinition definition)
{
    // A name keeps its first handle across re-registration and removal, so an ObjCClass obtained
    // earlier names the class again once it is registered again.
    if (!m_classHandles.contains(name))
        m_classHandles[name] = m_nextHandle++;
    m_classes[std::move(name)] = std::move(definition);
}

void SimObjectRuntime::removeClass(std::string_view name)
{
    // Only the definition is erased; the handle stays in m_classHandles, and className and
    // objc_lookUpClass treat the class as absent until it is registered again.
    if (const auto it = m_classes.find(name); it != m_classes.end())
        m_classes.erase(it);
}

SimObjectRuntime::ClassDefinition* SimObjectRuntime::classDefinition(std::string_view name)
{
    const auto it = m_classes.find(name);
    return it == m_classes.end() ? nullptr : &it->second;
}

const std::string* SimObjectRuntime::className(ObjCClass cls) const
{
    // Linear search over handles; a handle whose class was removed matches nothing.
    for (const auto& [name, handle] : m_classHandles) {
        if (handle == cls.value && m_classes.contains(name))
            return &name;
    }
    return nullptr;
}

ObjCClass SimObjectRuntime::objc_lookUpClass(std::string_view name)
{
    d.settle();
    ++m_counters.classLookups;
    if (!m_classes.contains(name))
        return {};
    return ObjCClass { m_classHandles.find(name)->second };
}

bool SimObjectRuntime::instancesRespondToSelector(ObjCClass cls, std::string_view selector)
{
    d.settle();
    ++m_counters.messages["instancesRespondToSelector:"];
    const auto* name = className(cls);
    return name && m_classes.find(*name)->second.selectors.contains(selector);
}

ObjCObject SimObjectRuntime::alloc(ObjCClass cls)
{
    d.settle();
    const auto* name = className(cls);
    if (!name)
        return {};
    ++m_counters.instancesCreated;
    const std::uint64_t id = m_nextObject++;
    m_instances[id] = Instance { id, *name, {} };
    return ObjCObject { id };
}

ObjCObject SimObjectRuntime::objc_msgSend(
    ObjCObject receiver, std::string_view selector, const std::vector<platform::CFValue>& arguments)
{
    d.settle();
    if (!receiver)
        return {}; // messages to nil answer nil
    const auto it = m_instances.find(receiver.value);
    if (it == m_instances.end())
        throw std::logic_error("message sent to a released object");
    // Counted once the receiver is known to be alive but before the selector check, so an
    // unrecognised selector still shows up in the counters.
    ++m_counters.messages[std::string(selector)];
    const auto* definition = classDefinition(it->second.className);
    if (!definition || !definition->selectors.contains(selector))
        throw std::logic_error("unrecognized selector sent to instance: " + std::string(selector));
    // Any selector starting with "init" is an initialiser. Its arguments are stored on the
    // instance before receive runs. Only initialisers return the receiver; every other message
    // answers nil. A class without receive answers true, so its initialisers succeed.
    const bool initialiser = selector.starts_with("init");
    if (initialiser)
        it->second.initArguments = arguments;
    const bool answered = definition->receive ? definition->receive(it->second, selector, arguments) : true;
    if (!initialiser)
        return {};
    if (!answered) {
        m_instances.erase(receiver.value); // a failing initialiser releases its receiver
        return {};
    }
    return receiver;
}

void SimObjectRuntime::release(ObjCObject object)
{
    d.settle();
    if (!object)
        return;
    // erase returns 0 for an id that is not alive, which is what a second release hits.
    if (!m_instances.erase(object.value))
        throw std::logic_error("release of an object that is not alive");
    ++m_counters.releases;
}

std::uint64_t SimObjectRuntime::objc_autoreleasePoolPush()
{
    ++m_counters.poolPushes;
    m_pools.push_back(m_nextPool++);
    return m_pools.back();
}

void SimObjectRuntime::objc_autoreleasePoolPop(std::uint64_t token)
{
    ++m_counters.poolPops;
    // Only the most recently pushed token may be popped, so pools close in reverse order of
    // pushing.
    if (m_pools.empty() || m_pools.back() != token)
        throw std::logic_error("autorelease pool popped out of order");
    m_pools.pop_back();
}

} // namespace kavelo::sim
