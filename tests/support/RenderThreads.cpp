#include "support/RenderThreads.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kavelo::test {

bool threadedRenderLoop()
{
    static const bool threaded = qEnvironmentVariable("QSG_RENDER_LOOP") == QLatin1String("threaded");
    return threaded;
}

// Releases the resources of `window`, hidden, and returns once its render thread (if it has one)
// has gone to sleep. The release runs on the render thread, which drops the scene graph (the
// signal, on that thread) and then passes its posted events once: what is posted there then runs
// at the thread's next pass, the last before it sleeps, as nothing wakes a hidden window's thread.
// The thread is its own context object, so the posted calls run on it.
void releaseAndWaitForSleep(QQuickWindow& window)
{
    struct Progress {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false, inRelease = false, asleep = false;
        void set(bool Progress::*step)
        {
            const std::lock_guard lock(mutex);
            this->*step = true;
            changed.notify_all();
        }
    };
    auto progress = std::make_shared<Progress>();
    const auto connection = QObject::connect(
        &window, &QQuickWindow::sceneGraphInvalidated, &window,
        [progress] {
            {
                const std::lock_guard lock(progress->mutex);
                if (std::exchange(progress->released, true))
                    return;
            }
            QThread* renderThread = QThread::currentThread();
            QMetaObject::invokeMethod(
                renderThread,
                [progress, renderThread] {
                    progress->set(&Progress::inRelease);
                    QMetaObject::invokeMethod(
                        renderThread, [progress] { progress->set(&Progress::asleep); }, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    // Posts the release to the render thread and waits for it, when the window has one running.
    window.releaseResources();
    QObject::disconnect(connection);
    std::unique_lock lock(progress->mutex);
    if (!progress->released)
        return; // no render thread
    // Should the first call have run at the pass before the sleep rather than inside the release,
    // the second waits for the next wake: the thread sleeps then too. The GUI thread's events wait
    // meanwhile (a deferred deletion would destroy a window now).
    const bool asleep = progress->changed.wait_for(lock, std::chrono::seconds(2), [&] { return progress->asleep; });
    EXPECT_TRUE(asleep || progress->inRelease) << "the render thread did not pass its events after the release";
}

void quietRenderThreads()
{
    if (!threadedRenderLoop())
        return;
    std::vector<QPointer<QQuickWindow>> windows;
    for (QWindow* each : QGuiApplication::topLevelWindows()) {
        if (auto* window = qobject_cast<QQuickWindow*>(each))
            windows.emplace_back(window);
    }
    // Hiding a window can have it deleted later (a panel that closes); none goes before every
    // render thread sleeps.
    for (const auto& window : windows) {
        if (window)
            window->hide();
    }
    for (const auto& window : windows) {
        if (window)
            releaseAndWaitForSleep(*window);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace kavelo::test
