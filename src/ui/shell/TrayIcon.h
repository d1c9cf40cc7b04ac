#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSystemTrayIcon>

#include <functional>

class QQmlEngine;

namespace kavelo::ui {

// The program's item in the desktop's tray: the menu-bar glyph; a click asks for the menu-bar
// window, the context menu has "Open Kavelo" and "Quit Kavelo".
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    // The glyph drawn for a tray panel of a dark (true) or light look.
    using Glyph = std::function<QIcon(bool darkPanel)>;

    explicit TrayIcon(const QIcon& icon, QObject* parent = nullptr);
    // The glyph for the panel's look now; setDarkPanel() follows its changes.
    TrayIcon(Glyph glyph, bool darkPanel, QObject* parent = nullptr);

    // The panel's look changed: the glyph is drawn again for it (nothing without a glyph).
    void setDarkPanel(bool dark);
    QIcon icon() const { return m_icon.icon(); }

    // Whether the desktop has a tray to show it in.
    static bool available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

    void show() { m_icon.show(); }
    bool visible() const { return m_icon.isVisible(); }
    // Where the icon is on screen; empty when the tray does not tell.
    QRect geometry() const { return m_icon.geometry(); }
    QMenu& menu() { return m_menu; }

signals:
    // A click on the icon, with its geometry (empty when unknown).
    void clicked(QRect geometry);
    void openRequested();
    void quitRequested();

private:
    QSystemTrayIcon m_icon;
    QMenu m_menu;
    Glyph m_glyph;
    bool m_darkPanel = false;
};

// The menu-bar glyph from the engine's "brand" images, light on a dark panel and dark on a light
// one, at the tray's usual sizes (empty when the engine has no such images).
QIcon menuBarGlyph(QQmlEngine& engine, bool darkPanel);

// Where the menu-bar window of `size` goes: hanging below the tray icon (above it when the icon
// sits in the lower half of `available`), its right edge at the icon's right edge; next to
// `cursor` when the icon's geometry is empty; always inside `available`.
QPoint menuBarWindowOrigin(QRect icon, QPoint cursor, QSize size, QRect available);

} // namespace kavelo::ui
