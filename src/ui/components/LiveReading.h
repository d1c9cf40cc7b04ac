#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// When a view that shows the live desktop (the menu-bar window's card, the library's "Right now"
// strip) asks for a reading of it (`due`). A reading blocks the GUI thread for as long as the
// applications take to answer, a second for one that does not, so it is asked for only where that
// wait holds up nothing the person does:
// - once the view is shown: when its window has the focus and has drawn a frame, or after
//   `openingWaitMs` when that does not come (Qt's X11 layer asks the window manager for a window's
//   focus only once it has handled the window's map, and a reading before that kept the focus,
//   and the keys typed, with the window before);
// - then every `interval` ms, each put off until the person's input to the program (keys, clicks,
//   the pointer's moves and wheel, a window taking the focus) has paused for `quietMs`.
class LiveReading : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Whether the view is on screen: readings are asked for while it is.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // The view's window.
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)

public:
    explicit LiveReading(QObject* parent = nullptr);

    bool active() const { return m_active; }
    void setActive(bool active);
    QWindow* window() const { return m_window; }
    void setWindow(QWindow* window);
    int interval() const { return m_interval; }
    void setInterval(int interval);

    // How long a shown view waits for its window's focus and first frame.
    static constexpr int openingWaitMs = 500;
    // How long the person's input must have paused before a periodic reading.
    static constexpr int quietMs = 2000;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void activeChanged();
    void windowChanged();
    void intervalChanged();
    // A reading is wanted now.
    void due();

private:
    void start();
    void stop();
    // Follows the focus and the frames of the window while the shown view waits for them.
    void followOpening();
    // The shown view's first reading, once its window is ready for it.
    void readWhenReady();
    // Asks for a reading now and for the next one `interval` later.
    void read();
    // The periodic reading, when the person's input has paused long enough.
    void readWhenQuiet();

    bool m_active = false;
    int m_interval = 4000;
    QPointer<QWindow> m_window;
    // Waiting for the shown view's first reading.
    bool m_opening = false;
    bool m_drawn = false;
    // The wait for the first reading, then for the next one.
    QTimer m_next;
    // Since the person's last input (invalid before any).
    QElapsedTimer m_sinceInput;
    QMetaObject::Connection m_focusConnection;
    QMetaObject::Connection m_frameConnection;
};

} // namespace kavelo::ui
