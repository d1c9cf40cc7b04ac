/*
 * Wraps a QSystemTrayIcon and its two-item context menu, turning activations and menu choices into
 * signals. A glyph-taking constructor draws the first icon through the icon-taking one and keeps
 * the glyph so setDarkPanel can redraw it. menuBarGlyph builds such icons from the engine's
 * "brand" image provider. menuBarWindowOrigin places a window against the icon's reported
 * geometry.
 */
#include "ui/shell/TrayIcon.h"

#include "ui/theme/Theme.h"

#include <QQmlEngine>
#include <QQuickImageProvider>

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
    // The interface's family; the rest (the size) as the desktop gives a menu. A widget menu
    // takes the desktop theme's menu font where it has one (KDE's does), not the application's
    // default font that Qt Quick follows.
    QFont family;
    family.setFamilies(Theme::systemFont(12, QFont::Normal).families());
    m_menu.setFont(family);
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A single click and a double click both ask for the window; the geometry passed on may be
        // empty.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit clicked(m_icon.geometry());
    });
}

TrayIcon::TrayIcon(Glyph glyph, bool darkPanel, QObject* parent)
    : TrayIcon(glyph ? glyph(darkPanel) : QIcon(), parent)
{
    // Stored after delegation, since the icon-taking constructor has no place for it; an empty
    // glyph gave an empty icon there.
    m_glyph = std::move(glyph);
    m_darkPanel = darkPanel;
}

void TrayIcon::setDarkPanel(bool dark)
{
    if (!m_glyph || dark == m_darkPanel)
        return;
    m_darkPanel = dark;
    m_icon.setIcon(m_glyph(dark));
}

QIcon menuBarGlyph(QQmlEngine& engine, bool darkPanel)
{
    auto* brand = dynamic_cast<QQuickImageProvider*>(engine.imageProvider(QStringLiteral("brand")));
    if (!brand)
        return {};
    const QString colour = darkPanel ? QStringLiteral("f5f5f7") : QStringLiteral("1d1d1f");
    QIcon icon;
    // One pixmap per common tray size, so the desktop can pick the closest one.
    for (const int side : { 16, 22, 32, 48 }) {
        QSize size;
        icon.addPixmap(
            QPixmap::fromImage(brand->requestImage(QStringLiteral("menubar/") + colour, &size, QSize(side, side))));
    }
    return icon;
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
        // Icon at (1000,0) sized 24x24 and a 300x400 window: x = 1023+1-300 = 724, y = 23+1+4 =
        // 28.
        origin = QPoint(icon.right() + 1 - size.width(), icon.bottom() + 1 + gap);
        if (icon.center().y() > available.center().y())
            origin.setY(icon.top() - gap - size.height());
    }
    if (available.isEmpty())
        return origin;
    // In a 1920x1080 area, maxX is 1620 for a 300-wide window. If the window is wider than the
    // area, max() pins it to the left edge, so clamp still gets a valid range.
    const int maxX = std::max(available.left(), available.right() + 1 - size.width());
    const int maxY = std::max(available.top(), available.bottom() + 1 - size.height());
    return QPoint(std::clamp(origin.x(), available.left(), maxX), std::clamp(origin.y(), available.top(), maxY));
}

} // namespace kavelo::ui
