#pragma once

// The render loop of Qt Quick for the program's windows, asked for before the first one is made.
//
// Qt Quick's software renderer has two loops: the basic one, its default, and a threaded one
// (QSG_RENDER_LOOP=threaded). In Qt 6.4 the threaded one answers an expose (a window beneath
// another that closes or moves away) with a frame that flushes only what changed in the scene, not
// the exposed area: the window keeps the other window's pixels there until what is beneath them
// changes. A window's update() does not help (a frame without changes is not drawn), nor does
// QSG_SOFTWARE_RENDERER_FORCE_PARTIAL_UPDATES=0. The basic loop flushes the whole window on an
// expose. Under the software renderer the threaded loop gains this program nothing (either loop
// paints with the processor, window by window), so the program asks for the basic loop there.
// With a hardware graphics driver the software renderer is not in use and Qt's own choice stands.

#include <QQuickWindow>

#include <cstdlib>
#include <cstring>

namespace kavelo::rendering {

// Whether the environment asks Qt Quick for its software renderer, read as Qt reads it:
// QMLSCENE_DEVICE when set and not empty, else QT_QUICK_BACKEND, naming "software" or
// "softwarecontext" (null: not set).
inline bool softwareRendererRequested(const char* device, const char* backend)
{
    const char* requested = device != nullptr && *device != '\0' ? device : backend;
    return requested != nullptr
        && (std::strcmp(requested, "software") == 0 || std::strcmp(requested, "softwarecontext") == 0);
}

// In the program, before its first Qt Quick window: the basic loop in place of the threaded one
// when the software renderer is asked for. Returns whether it replaced the person's setting, which
// keepRenderLoop puts back.
inline bool chooseRenderLoop()
{
    const char* loop = std::getenv("QSG_RENDER_LOOP");
    if (loop == nullptr || std::strcmp(loop, "threaded") != 0
        || !softwareRendererRequested(std::getenv("QMLSCENE_DEVICE"), std::getenv("QT_QUICK_BACKEND")))
        return false;
    setenv("QSG_RENDER_LOOP", "basic", 1);
    return true;
}

// In the program, once the application object is made and before it starts anything: when
// chooseRenderLoop replaced the person's setting, makes Qt Quick's render loop now (Qt reads the
// setting once, when it makes its first window: here one never shown) and puts the person's
// setting back, so that the programs this one starts (a file manager, a browser) run as the person
// asked, not with this program's loop.
inline void keepRenderLoop(bool replaced)
{
    if (!replaced)
        return;
    {
        const QQuickWindow unshown;
    }
    setenv("QSG_RENDER_LOOP", "threaded", 1);
}

} // namespace kavelo::rendering
