#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSystemTrayIcon>

namespace kavelo::ui {

// The program's item in the desktop's tray: the menu-bar glyph; a click asks for the menu-bar
// window, the context menu has "Open Kavelo" and "Quit Kavelo".
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(const QIcon& icon, QObject* parent = nullptr);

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
};

// Where the menu-bar window of `size` goes: hanging below the tray icon (above it when the icon
// sits in the lower half of `available`), its right edge at the icon's right edge; next to
// `cursor` when the icon's geometry is empty; always inside `available`.
QPoint menuBarWindowOrigin(QRect icon, QPoint cursor, QSize size, QRect available);

} // namespace kavelo::ui
