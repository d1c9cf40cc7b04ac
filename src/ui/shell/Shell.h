#pragma once

#include "app/ViewHooks.h"
#ifndef Q_MOC_RUN
#include "ui/switcher/logic/SwitcherToggle.h"
#endif

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <map>
#include <optional>

class QQmlComponent;
class QQmlEngine;

namespace kavelo::app {
class AppModel;
}

namespace kavelo::ui {

class DockPresence;

// The program's windows: the main window, the menu-bar window and the floating panels, made from
// the Kavelo.Shell module on one engine, and the answers to what the model asks of the views.
// Main thread only. Make it before the model (the model's constructor already calls it), hand it
// the model with setModel(), and call closeAll() before the model goes.
class Shell final : public QObject, public app::ViewHooks {
    Q_OBJECT
public:
    Shell(QQmlEngine& engine, DockPresence& dock, QObject* parent = nullptr);
    ~Shell() override;

    void setModel(app::AppModel* model);
    // Start reading the main window's QML, or the onboarding's that it shows until onboarding is
    // done, on the engine's loader thread, so that the program's start goes on meanwhile; the
    // window, when it is made, waits for what is left of the reading.
    void prepareMainWindow();
    void prepareOnboarding();
    // The same for the switcher, the menu-bar window and the restore panel, which a global key or
    // the tray can ask for at any moment, and for the focus ring; the switcher's window is then made
    // and drawn, hidden, `switcherAheadDelayMs` later, and the next menu-bar window and restore
    // panel after it.
    void preparePanels();
    // Closes and deletes every window.
    void closeAll();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // app::ViewHooks
    bool openMainWindow() override;
    void showRestorePanel(app::RestoreRun& run, std::function<void()> shown) override;
    void closeRestorePanel() override;
    void toggleSwitcher() override;
    void applyAppearance(app::Appearance appearance) override;
    void setActivationPolicy(app::ActivationPolicy policy) override;
    std::optional<std::filesystem::path> chooseSaveLocation(const std::string& proposedName) override;
    std::optional<std::filesystem::path> chooseOpenLocation() override;

    // Opens the menu-bar window next to `anchor` (the tray icon; empty: next to the cursor), or
    // closes it when it is open. While it is open it is placed again from the same icon (or
    // cursor position) and screen each time its size changes, so that a view growing after the
    // window was shown neither leaves the icon nor the screen's available area.
    void toggleMenuBarWindow(QRect anchor);

    // Whether the screen composites windows: the floating panels (switcher, restore panel,
    // menu-bar window) are then drawn rounded with a shadow around them, otherwise opaque and
    // square. Asked each time one opens; by default whether the X screen has a compositing
    // manager (true on other platforms).
    void setCompositingCheck(std::function<bool()> check) { m_compositing = std::move(check); }

    // The desktop's colour scheme and motion preference, for the "System" appearance.
    void setSystemDark(bool dark);
    void setReduceMotion(bool reduce);

    // The windows, by what they are (null when not open; the switcher's is kept hidden between
    // its openings but is not open then).
    QQuickWindow* mainWindow() const;
    QQuickWindow* menuBarWindow() const { return m_menuBar; }
    QQuickWindow* panel(const QString& identifier) const;

    // How long after a window closes the Dock presence is checked.
    static constexpr int dockCheckDelayMs = 100;
    // How long after preparePanels() the switcher's window is made ahead.
    static constexpr int switcherAheadDelayMs = 1000;
    // How long an opened switcher waits for the focus before it reads the live preview anyway.
    static constexpr int switcherFocusWaitMs = 500;
    // How long a restore waits for its panel's first frame before it starts anyway.
    static constexpr int restorePanelWaitMs = 500;
    // How long after the menu-bar window or the restore panel closes (or after the switcher, then
    // the menu-bar window, is made ahead) the next one is made ahead, hidden.
    static constexpr int menuBarAheadDelayMs = 250;

signals:
    // A window of the shell was made (the main window, the menu-bar window, a panel).
    void windowCreated(QQuickWindow* window);

private:
    enum class Anchor { center, bottomTrailing };

    QQuickWindow* create(const QString& type, const QVariantMap& properties);
    // The switcher's window, made when first wanted and kept (null without a model).
    QQuickWindow* makeSwitcher();
    // Reads the live preview once the shown switcher has the focus (see the definition).
    void refreshWhenFocused(QQuickWindow& switcher);
    // Calls `then` once `window` has drawn a frame, or `waitMs` later when it has not.
    void whenDrawn(QQuickWindow& window, int waitMs, std::function<void()> then);
    // Draws a hidden window's first frame ahead, where the renderer keeps it for the showing.
    void drawAhead(QQuickWindow& window);
    // Once for each panel made: it leaves the registry when hidden and keeps its place.
    void followPanel(const QString& identifier, QQuickWindow& panel, Anchor anchor);
    void showPanel(const QString& identifier, QQuickWindow* window, Anchor anchor, bool activate);
    void place(QQuickWindow& window, Anchor anchor);
    // Placed again for its new size: shown, from where it is (see resizedPanelOrigin).
    void placeResized(QQuickWindow& window, Anchor anchor);
    // The main window where the last one closed, or centred on the first screen.
    void placeMainWindow(QQuickWindow& window);
    // A new menu-bar window, hidden (null without a model).
    QQuickWindow* makeMenuBarWindow();
    // Makes the next menu-bar window ahead and drawn, and deletes the closed one; nothing while
    // one is open or one is made ahead already.
    void makeMenuBarWindowAhead();
    // A new restore panel over `run` (null: one made ahead, given its run as it opens), hidden;
    // null without a model.
    QQuickWindow* makeRestorePanel(app::RestoreRun* run);
    // Makes the next restore panel ahead and drawn; nothing while one is open or made ahead.
    void makeRestorePanelAhead();
    // The menu-bar window at its place for its size now, from where it was opened.
    void placeMenuBarWindow(QQuickWindow& window);
    // A sheet of the main window (a window-modal window over it) that opens, or the open ones when
    // a panel opens or grows, is put where no panel covers it: `opening` centres it over the main
    // window first, as the window manager would.
    void placeSheet(QWindow& sheet, bool opening);
    void placeSheets();
    // Closes the panel registered under `identifier`; nothing when none is.
    void closePanel(const QString& identifier);
    // Floating panels and the menu-bar window stand on every desktop (through the model's window
    // system; nothing before the model is set).
    void putOnEveryDesktop(QWindow& window);
    void windowHidden();
    void readAhead(const QUrl& file);
    void hideIfOnlyPanelsRemain();

    QQmlEngine& m_engine;
    DockPresence& m_dock;
    app::AppModel* m_model = nullptr;
    QPointer<QQuickWindow> m_main;
    // Where the last main window was when it closed (none before the first closes).
    std::optional<QRect> m_mainFrame;
    QPointer<QQuickWindow> m_menuBar;
    // The next menu-bar window, made ahead while none is open, not yet shown.
    QPointer<QQuickWindow> m_menuBarAhead;
    // The next restore panel, made ahead without a run while none is open, not yet shown.
    QPointer<QQuickWindow> m_restoreAhead;
    // Where the menu-bar window was opened from: the tray icon's geometry (empty when the tray
    // did not tell), the cursor's position then and the available area of their screen.
    struct MenuBarOpening {
        QRect anchor;
        QPoint cursor;
        QRect available;
    };
    MenuBarOpening m_menuBarOpening;
    // Held as plain windows: a panel is looked up while Qt is destroying it (its visibility
    // changes last), when it is no longer a QQuickWindow.
    std::map<QString, QPointer<QWindow>> m_panels;
    // The switcher's window, made at its first opening and kept, hidden, between openings.
    QPointer<QQuickWindow> m_switcher;
    SwitcherToggle m_switcherToggle;
    // Waits for the opened switcher's focus, then reads the live preview; null once read.
    QPointer<QObject> m_switcherRefresh;
    std::function<bool()> m_compositing;
    // The folder of the last file chosen in an export or import dialog.
    QString m_lastFolder;
    // The files being read ahead, by their address; held until the shell goes.
    std::map<QUrl, QPointer<QQmlComponent>> m_readAhead;
};

// The folder the export and import dialogs open in: the last one used while it still exists, else
// the person's documents folder when it exists, else the home folder (never the folder the
// program was started from).
QString fileDialogFolder(const QString& lastUsed, const QString& documents, const QString& home);

} // namespace kavelo::ui
