/*
 * Wraps a sim::SimDesktop for QML. It keeps a DesktopPicture snapshot, reads it again every 100 ms
 * and after each action, and emits changed only when the new snapshot differs. The property
 * getters turn the snapshot into QVariantMaps for the view. The action slots change the desktop
 * (most settle it first) and then call refresh, so the result shows at once. The scramble seed
 * starts random and moves on by one with each scramble.
 */
#include "platform/sim/view/SimDesktopModel.h"

#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimLaunchServices.h"

#include <QRandomGenerator>

namespace kavelo::simview {

SimDesktopModel::SimDesktopModel(sim::SimDesktop& desktop, QObject* parent)
    : QObject(parent)
    , m_desktop(desktop)
    , m_seed(QRandomGenerator::global()->generate64())
{
    // The first snapshot is taken here, so the first timer tick compares against the real state
    // rather than an empty picture.
    m_picture = DesktopPicture::read(m_desktop);
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &SimDesktopModel::refresh);
    m_timer.start();
}

void SimDesktopModel::refresh()
{
    // Settling first lets scheduled changes take effect even when nothing else touches the
    // desktop.
    m_desktop.settle();
    DesktopPicture now = DesktopPicture::read(m_desktop);
    // The whole picture is compared, so idle ticks emit nothing and cause no repaint.
    if (now == m_picture)
        return;
    // This is computed before the move, because m_picture is replaced next; displayCountChanged
    // fires only when the number of displays changes, while changed fires on any difference.
    const bool countChanged = now.displays.size() != m_picture.displays.size();
    m_picture = std::move(now);
    if (countChanged)
        emit displayCountChanged();
    emit changed();
}

QVariantList SimDesktopModel::displays() const
{
    QVariantList out;
    int index = 0;
    // Each display's share is its width over the summed width: displays 1440 and 2560 wide give
    // 0.36 and 0.64. A zero total gives share 0 rather than dividing by zero.
    double totalWidth = 0;
    for (const auto& display : m_picture.displays)
        totalWidth += display.frame.width();
    for (const auto& display : m_picture.displays) {
        QVariantList desktops;
        for (const auto& space : display.spaces) {
            desktops.append(QVariantMap { { "id", qint64(space.id) },
                { "label",
                    space.fullscreen ? QStringLiteral("⤢ ") + QString::fromStdString(space.label)
                                     : QString::fromStdString(space.label) },
                { "shown", space.shown }, { "fullscreen", space.fullscreen } });
        }
        // The first display in picture order is named "Main display" and the others "Display n",
        // followed by the size, e.g. "Main display · 1440 × 900".
        out.append(QVariantMap { { "number", display.number },
            { "name",
                QStringLiteral("%1 · %2 × %3")
                    .arg(index++ == 0 ? tr("Main display") : tr("Display %1").arg(display.number))
                    .arg(display.frame.width())
                    .arg(display.frame.height()) },
            { "width", display.frame.width() }, { "height", display.frame.height() },
            { "share", totalWidth > 0 ? display.frame.width() / totalWidth : 0.0 }, { "desktops", desktops } });
    }
    return out;
}

QVariantList SimDesktopModel::applications() const
{
    QVariantList out;
    for (const auto& app : m_picture.applications) {
        // windowsText reads "1 window", or "3 windows · hidden" for a hidden application with
        // three windows.
        out.append(QVariantMap { { "pid", app.pid }, { "name", QString::fromStdString(app.name) },
            { "bundleIdentifier", QString::fromStdString(app.bundleIdentifier) }, { "windows", app.windows },
            { "windowsText",
                (app.windows == 1 ? tr("1 window") : tr("%1 windows").arg(app.windows))
                    + (app.hidden ? QStringLiteral(" · ") + tr("hidden") : QString()) },
            { "hidden", app.hidden } });
    }
    return out;
}

QString SimDesktopModel::trustText() const
{
    if (m_picture.trusted)
        return tr("Accessibility: Kavelo is trusted");
    if (m_picture.trustSettingsShown)
        return tr("Accessibility: Kavelo is not trusted · System Settings shows Privacy & Security › Accessibility");
    return tr("Accessibility: Kavelo is not trusted");
}

void SimDesktopModel::showSpace(qint64 space)
{
    m_desktop.settle();
    // An unknown space id changes nothing, but refresh still runs.
    if (m_desktop.space(sim::SpaceID(space)))
        m_desktop.showSpace(sim::SpaceID(space));
    refresh();
}

void SimDesktopModel::dragWindow(quint32 window, double x, double y)
{
    m_desktop.dragWindow(window, Point { x, y });
    refresh();
}

void SimDesktopModel::minimize(quint32 window)
{
    m_desktop.settle();
    // Only the flag is set; an unknown window number is ignored.
    if (auto* w = m_desktop.window(window))
        w->minimized = true;
    refresh();
}

void SimDesktopModel::unminimize(quint32 window)
{
    m_desktop.settle();
    if (auto* w = m_desktop.window(window)) {
        w->minimized = false;
        // The window is raised as well, so it comes back in front.
        m_desktop.raiseWindow(window);
    }
    refresh();
}

void SimDesktopModel::quit(int pid)
{
    m_desktop.settle();
    if (m_desktop.application(pid))
        m_desktop.quitApplication(pid);
    refresh();
}

void SimDesktopModel::unhide(int pid)
{
    m_desktop.settle();
    m_desktop.launchServices().unhide(pid);
    refresh();
}

void SimDesktopModel::scramble()
{
    // Post-increment: this scramble uses the current seed and the next one uses seed + 1, so
    // setScrambleSeed makes the sequence repeatable.
    m_desktop.scramble(m_seed++);
    refresh();
}

} // namespace kavelo::simview
