/*
 * Decides when a live reading is asked for. start installs an application-wide event filter that
 * stamps m_sinceInput at each input event, arms m_next for openingWaitMs, and has followOpening
 * watch the focus window and the window's frames. Whichever comes first, readWhenReady or the
 * timeout, calls read; read ends the opening wait and arms m_next for the interval. Later timeouts
 * go to readWhenQuiet, which puts the reading off until quietMs have passed since the last input.
 * stop removes the filter, stops the timer and drops both connections.
 */
#include "ui/components/LiveReading.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>

namespace kavelo::ui {

namespace {

// What the person does to the program: a reading while they do it makes them wait.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::FocusIn:
        return true;
    default:
        return false;
    }
}

} // namespace

LiveReading::LiveReading(QObject* parent)
    : QObject(parent)
{
    m_next.setSingleShot(true);
    // While still opening, a timeout means the focus or frame never came, so the reading is asked
    // for anyway.
    connect(&m_next, &QTimer::timeout, this, [this] {
        if (m_opening)
            read();
        else
            readWhenQuiet();
    });
}

void LiveReading::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    if (m_active)
        start();
    else
        stop();
    emit activeChanged();
}

void LiveReading::setWindow(QWindow* window)
{
    if (m_window == window)
        return;
    m_window = window;
    // Only the opening wait follows the window's frames, so a new window is followed only then.
    if (m_opening)
        followOpening();
    emit windowChanged();
}

void LiveReading::setInterval(int interval)
{
    if (m_interval == interval)
        return;
    m_interval = interval;
    emit intervalChanged();
}

bool LiveReading::eventFilter(QObject* watched, QEvent* event)
{
    if (isInput(event->type()))
        m_sinceInput.start();
    // Input is only timed, never consumed: the base filter lets every event through.
    return QObject::eventFilter(watched, event);
}

void LiveReading::start()
{
    QCoreApplication::instance()->installEventFilter(this);
    m_opening = true;
    // Cleared on each showing, so that a frame drawn before the view was shown again does not
    // count.
    m_drawn = false;
    followOpening();
    m_next.start(openingWaitMs);
}

void LiveReading::stop()
{
    QCoreApplication::instance()->removeEventFilter(this);
    m_next.stop();
    m_opening = false;
    QObject::disconnect(m_focusConnection);
    QObject::disconnect(m_frameConnection);
}

void LiveReading::followOpening()
{
    QObject::disconnect(m_focusConnection);
    QObject::disconnect(m_frameConnection);
    m_focusConnection = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &LiveReading::readWhenReady);
    // Swapped on the render thread under the threaded render loop: handled here, queued.
    if (auto* quick = qobject_cast<QQuickWindow*>(m_window.data())) {
        m_frameConnection = connect(quick, &QQuickWindow::frameSwapped, this, [this] {
            m_drawn = true;
            readWhenReady();
        });
    }
}

void LiveReading::readWhenReady()
{
    // Called on both focus changes and frame swaps, so the two may come in either order: the
    // reading waits for both.
    if (m_opening && m_drawn && m_window && QGuiApplication::focusWindow() == m_window)
        read();
}

void LiveReading::read()
{
    // Cleared first, so that a frame swap still queued after this does not read a second time.
    m_opening = false;
    QObject::disconnect(m_focusConnection);
    QObject::disconnect(m_frameConnection);
    m_next.start(m_interval);
    emit due();
}

void LiveReading::readWhenQuiet()
{
    if (m_sinceInput.isValid() && m_sinceInput.elapsed() < quietMs) {
        // For example, input 500 ms ago with quietMs 2000 restarts the timer for 1500 ms. The
        // input is then checked again, since more may have come meanwhile.
        m_next.start(int(quietMs - m_sinceInput.elapsed()));
        return;
    }
    m_next.start(m_interval);
    emit due();
}

} // namespace kavelo::ui
