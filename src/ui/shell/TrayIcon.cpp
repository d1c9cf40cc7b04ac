#include "ui/shell/TrayIcon.h"

#include <algorithm>

namespace kavelo::ui {

TrayIcon::TrayIcon(const QIcon& icon, QObject* parent)
    : QObject(parent)
{
    m_icon.setIcon(icon);
    m_icon.setToolTip(tr("Kavelo"));
    QAction* open = m_menu.addAction(tr("Open Kavelo"));
    open->setObjectName(QStringLiteral("openKavelo"));
    QAction* quit = m_menu.addAction(tr("Quit Kavelo"));
    quit->setObjectName(QStringLiteral("quitKavelo"));
    connect(open, &QAction::triggered, this, &TrayIcon::openRequested);
    connect(quit, &QAction::triggered, this, &TrayIcon::quitRequested);
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit clicked(m_icon.geometry());
    });
}

QPoint menuBarWindowOrigin(QRect icon, QPoint cursor, QSize size, QRect available)
{
    constexpr int gap = 4;
    QPoint origin;
    if (icon.isEmpty()) {
        origin = QPoint(cursor.x() - size.width() / 2, cursor.y() + gap);
        if (cursor.y() > available.center().y())
            origin.setY(cursor.y() - gap - size.height());
    } else {
        origin = QPoint(icon.right() + 1 - size.width(), icon.bottom() + 1 + gap);
        if (icon.center().y() > available.center().y())
            origin.setY(icon.top() - gap - size.height());
    }
    if (available.isEmpty())
        return origin;
    const int maxX = std::max(available.left(), available.right() + 1 - size.width());
    const int maxY = std::max(available.top(), available.bottom() + 1 - size.height());
    return QPoint(std::clamp(origin.x(), available.left(), maxX), std::clamp(origin.y(), available.top(), maxY));
}

} // namespace kavelo::ui
