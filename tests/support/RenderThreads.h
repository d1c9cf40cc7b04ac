#pragma once

class QQuickWindow;

namespace kavelo::test {

// Whether the program runs Qt Quick's threaded render loop (QSG_RENDER_LOOP=threaded), which
// paints on a render thread of each window's own.
bool threadedRenderLoop();

// Releases the resources of `window`, hidden, and returns once its render thread (if it has one)
// has gone to sleep.
void releaseAndWaitForSleep(QQuickWindow& window);

// Under the threaded render loop: hides every top-level Qt Quick window and returns once each
// one's render thread has gone to sleep, with the windows that hiding closed deleted; the others
// may then be destroyed. Qt 6.4's software renderer under the threaded loop deadlocks when a window
// is destroyed while its render thread is awake (drawing a frame, or just woken by a hide): the
// thread takes the release meant to end it outside its sleep, sleeps again, and the window's
// destructor waits for the thread forever (docs/ARCHITECTURE.md, Testing). Does nothing under the
// basic loop.
void quietRenderThreads();

} // namespace kavelo::test
