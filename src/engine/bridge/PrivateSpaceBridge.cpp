#include "engine/bridge/PrivateSpaceBridge.h"

#include "platform/Platform.h"

namespace {

using kavelo::platform::CFValue;
using kavelo::platform::ObjectRuntime;

constexpr const char* operationClass = "SLSBridgedMoveWindowsToManagedSpaceOperation";
constexpr const char* initialiser = "initWithWindows:spaceID:";
constexpr const char* perform = "performWithWMBridgeDelegate";

// Drains an autorelease pool when the call ends, however it ends.
class AutoreleasePool {
public:
    explicit AutoreleasePool(ObjectRuntime& runtime)
        : m_runtime(runtime)
        , m_token(runtime.objc_autoreleasePoolPush())
    {
    }
    ~AutoreleasePool() { m_runtime.objc_autoreleasePoolPop(m_token); }
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

private:
    ObjectRuntime& m_runtime;
    std::uint64_t m_token;
};

} // namespace

extern "C" bool KaveloBridgeMoveWindow(std::uint32_t windowID, std::uint64_t spaceID)
{
    auto& runtime = kavelo::platform::current().objectRuntime();
    const AutoreleasePool pool(runtime);

    const auto cls = runtime.objc_lookUpClass(operationClass);
    if (!cls)
        return false;
    if (!runtime.instancesRespondToSelector(cls, initialiser) || !runtime.instancesRespondToSelector(cls, perform))
        return false;

    const auto instance = runtime.alloc(cls);
    if (!instance)
        return false;
    const auto operation = runtime.objc_msgSend(instance, initialiser,
        { CFValue::array({ CFValue(std::uint32_t { windowID }) }), CFValue(std::uint64_t { spaceID }) });
    if (!operation)
        return false;
    runtime.objc_msgSend(operation, perform, {});
    runtime.release(operation);
    return true;
}
