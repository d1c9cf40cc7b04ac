#pragma once

#include <QImage>
#include <QPointF>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace kavelo::platform {
class Launching;
}

namespace kavelo::test {

// Loads one QML component of the interface's modules into an offscreen window, the way a view
// test needs it:
//
//     QmlHarness harness;                          // engine with the modules and image providers
//     QQuickItem* card = harness.load("Kavelo.Components", "NowCard",
//         { { "now", QVariant::fromValue(snapshot) }, { "capturing", false } }, QSize(300, 56));
//     QImage picture = harness.grab();             // the window's pixels
//     harness.click(harness.find("nowSave"));      // mouse and keys through QTest
//
// Every QML warning or error (and every Qt warning while the harness lives) fails the running
// GoogleTest test; messages() lists them. The program must run with a QGuiApplication (see
// QmlTestMain.cpp, which also selects the offscreen platform and the software renderer).
class QmlHarness {
public:
    // `launching` answers application-icon lookups (may be null: every icon is the generic one).
    explicit QmlHarness(platform::Launching* launching = nullptr);
    ~QmlHarness();
    QmlHarness(const QmlHarness&) = delete;
    QmlHarness& operator=(const QmlHarness&) = delete;

    QQmlEngine& engine() { return *m_engine; }

    // Creates `type` of module `uri` with `properties` (required ones included) as the content of
    // a shown window of `windowSize`; the item is resized to the window unless `keepSize`. Null
    // (and a test failure) when it cannot be created.
    QQuickItem* load(const QString& uri, const QString& type, const QVariantMap& properties = {},
        QSize windowSize = QSize(320, 240), bool keepSize = false);
    // Destroys the loaded item and its window (load() and the destructor do it too).
    void unload();
    QQuickWindow* window() { return m_window.get(); }
    QQuickItem* root() { return m_item; }

    // The item below the root with this objectName, or null: first among the root's QObject
    // children, then through the window's visual tree (see findIn).
    QQuickItem* find(const QString& objectName) const;

    // The items with this objectName in the visual tree at and below `item`, depth first. The
    // visual tree holds what QObject::findChild misses: the delegates a view or Repeater made and
    // the contents of popups (which live in the window's overlay). Null `item`: none.
    static std::vector<QQuickItem*> findAllIn(QQuickItem* item, const QString& objectName);
    // The first of them, or null.
    static QQuickItem* findIn(QQuickItem* item, const QString& objectName);
    // Through the visual tree of `window` (its content item, which also holds the popups' overlay).
    static QQuickItem* findIn(QQuickWindow* window, const QString& objectName);

    // Whether the program runs Qt Quick's threaded render loop (QSG_RENDER_LOOP=threaded), which
    // paints on a render thread of each window's own.
    static bool threadedRenderLoop();
    // Under the threaded render loop: hides every top-level Qt Quick window and returns once each
    // one's render thread has gone to sleep, with the windows that hiding closed deleted; the others
    // may then be destroyed. Called before destroying windows that were shown (Shell::closeAll):
    // Qt 6.4's software renderer under the threaded loop deadlocks when a window is destroyed while
    // its render thread is awake (drawing a frame, or just woken by a hide). The thread takes the
    // release meant to end it outside its sleep, sleeps again, and the window's destructor waits
    // for the thread forever (docs/ARCHITECTURE.md, Testing). Does nothing under the basic loop.
    static void quietRenderThreads();

    // Renders the window and returns its pixels.
    QImage grab();
    // Whether `image` has more than one colour.
    static bool isBlank(const QImage& image);

    // Clicks `item` at its middle (or `at`, in its own coordinates) once the window's pending
    // layout has settled, where the person sees it.
    void click(QQuickItem* item, QPointF at = QPointF(-1, -1));
    void moveMouse(QPointF windowPosition);
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Runs the event loop for `ms` milliseconds.
    static void wait(int ms);

    const QStringList& messages() const { return m_messages; }

    // Fails the running test unless `popup` (a menu, tooltip or dialog) is open, inside its
    // window, on an opaque rounded background that fills it, in the theme's font family.
    static void expectThemedPopup(QObject* popup);
    // The texts under `root` (its window's overlay included) that hold markup and would be read
    // as markup: every text showing data must be plain text.
    static QStringList markupShownAsMarkup(QQuickItem* root);
    // The addresses the engine's network access was asked for since the harness was made.
    const QStringList& requests() const { return m_requests; }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    std::unique_ptr<QQmlNetworkAccessManagerFactory> m_access;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem* m_item = nullptr;
    QStringList m_messages;
    QStringList m_requests;
    QtMessageHandler m_previous = nullptr;
};

} // namespace kavelo::test
