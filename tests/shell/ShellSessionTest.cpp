// The shell's windows under Xvfb with a window manager and a tray host, wired as the program wires
// them: the tray icon, the switcher's global hot key, and the panels' focus and desktops.
#include "XdoTool.h"
#include "support/QtWait.h"
#include "support/TemporaryFolder.h"
#include "support/WatchedAccessibility.h"
#include "support/X11OtherClient.h"

#include "app/AppModel.h"
#include "app/AppSettings.h"
#include "app/AppSettingsCodec.h"
#include "app/RestoreRun.h"
#include "async/QtExecutor.h"
#include "engine/model/Workspace.h"
#include "engine/store/WorkspaceStore.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxSystemServices.h"
#include "platform/sim/SimDesktop.h"
#include "platform/system/WindowSystem.h"
#include "ui/logic/PanelPlacement.h"
#include "ui/shell/DockPresence.h"
#include "ui/shell/Shell.h"
#include "ui/shell/ShellModules.h"
#include "ui/shell/TrayIcon.h"

#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

namespace kavelo::testing {
namespace {

using namespace std::chrono_literals;

// The item named `name` in the visual tree below `item` (delegates included), or null.
QQuickItem* below(QQuickItem* item, const QString& name)
{
    if (item == nullptr || item->objectName() == name)
        return item;
    for (auto* child : item->childItems()) {
        if (auto* found = below(child, name))
            return found;
    }
    return nullptr;
}

// A click of the pointer at a point of the screen, through the X server.
void clickAt(QPoint point)
{
    xdotool({ "mousemove", "--sync", QString::number(point.x()), QString::number(point.y()) });
    xdotool({ "click", "1" });
}

class ShellSessionTest : public ::testing::Test {
protected:
    ShellSessionTest()
    {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home.path() / "config").string()));
        desk.addDisplay({ .frame = Rect(0, 0, 1280, 800) });
        system = std::make_unique<platform::linuxos::LinuxSystemServices>();
        ui::prepareShellEngine(engine, nullptr);
        shell = std::make_unique<ui::Shell>(engine, dock);
    }
    ~ShellSessionTest() override
    {
        shell->closeAll();
        // Windows closed before (their deletion deferred) go before the model their views show.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.reset();
    }

    void startModel(bool onboarded = true)
    {
        app::AppSettings settings;
        settings.onboarded = onboarded;
        app::AppSettingsCodec::save(system->services().defaults, settings);
        model = std::make_unique<app::AppModel>(executor, system->services(), home.path() / "data", *shell);
        shell->setModel(model.get());
    }

    static bool exposed(QQuickWindow* window) { return window && window->isExposed(); }

    TemporaryFolder home;
    sim::SimDesktop desk;
    platform::ScopedPlatform scopedPlatform { desk };
    async::QtExecutor executor;
    std::unique_ptr<platform::linuxos::LinuxSystemServices> system;
    QQmlEngine engine;
    ui::DockPresence dock;
    std::unique_ptr<ui::Shell> shell;
    std::unique_ptr<app::AppModel> model;
};

TEST_F(ShellSessionTest, TheTrayIconAppearsAndAClickOpensTheMenuBarWindow)
{
    startModel();
    ASSERT_TRUE(ui::TrayIcon::available());
    QImage glyph(22, 22, QImage::Format_ARGB32);
    glyph.fill(Qt::darkGray);
    // A desktop whose theme gives menus a font of their own (KDE's does), which a widget menu
    // takes over the application's default.
    struct ThemeMenuFont {
        QFont before = QApplication::font("QMenu");
        explicit ThemeMenuFont(const QFont& font) { QApplication::setFont(font, "QMenu"); }
        ~ThemeMenuFont() { QApplication::setFont(before, "QMenu"); }
    };
    QFont themeMenu(QStringLiteral("DejaVu Serif"));
    themeMenu.setPointSizeF(13);
    const ThemeMenuFont themed(themeMenu);
    ui::TrayIcon tray(QIcon(QPixmap::fromImage(glyph)));
    QObject::connect(&tray, &ui::TrayIcon::clicked, shell.get(), &ui::Shell::toggleMenuBarWindow);
    tray.show();
    // Embedded in the tray host (at the top right), no longer where it was made.
    ASSERT_TRUE(test::waitUntil([&] { return !tray.geometry().isEmpty() && tray.geometry().x() > 0; }, 30s));
    test::runEventLoopFor(300ms);
    const QRect icon = tray.geometry();
    EXPECT_EQ(tray.menu().actions().size(), 2);
    EXPECT_EQ(tray.menu().actions().at(0)->text(), "Open Kavelo");
    EXPECT_EQ(tray.menu().actions().at(1)->text(), "Quit Kavelo");
    // Its menu is in the interface's family, at the theme's size for a menu (as it is once shown).
    tray.menu().ensurePolished();
    EXPECT_EQ(QFontInfo(tray.menu().font()).family(), "Inter");
    EXPECT_EQ(tray.menu().font().pointSizeF(), 13);

    xdotool({ "mousemove", "--sync", QString::number(icon.center().x()), QString::number(icon.center().y()) });
    xdotool({ "click", "1" });
    ASSERT_TRUE(test::waitUntil([&] { return exposed(shell->menuBarWindow()); }, 30s));
    QQuickWindow* window = shell->menuBarWindow();
    // It hangs next to the icon, inside the screen (once the window manager has placed it: on a
    // busy machine its first geometry can still be the one it had before the move reached it).
    const auto nextToTheIcon
        = [&] { return std::abs(window->geometry().right() - icon.right()) <= std::max(0, window->width()); };
    EXPECT_TRUE(test::waitUntil(nextToTheIcon, 10s)) << window->x() << "," << window->y() << " icon " << icon.x();
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->geometry())) << window->x() << "," << window->y();
    EXPECT_FALSE(dock.regular()); // opening the menu-bar window changes no presence

    // It has the keyboard: Escape closes it.
    ASSERT_TRUE(test::waitUntil([&] { return window->isActive(); }, 10s));
    xdotool({ "key", "Escape" });
    EXPECT_TRUE(test::waitUntil([&] { return !window->isVisible(); }, 10s));

    // Clicked again a second later (the next window readied meanwhile), at once, and a second
    // later again: each time the same, next to the icon, on every desktop, with the keyboard.
    for (const auto closed : { 1000ms, 0ms, 1000ms }) {
        SCOPED_TRACE(closed.count());
        test::runEventLoopFor(closed);
        xdotool({ "click", "1" });
        ASSERT_TRUE(test::waitUntil([&] { return exposed(shell->menuBarWindow()); }, 30s));
        window = shell->menuBarWindow();
        EXPECT_TRUE(test::waitUntil(nextToTheIcon, 10s)) << window->x() << "," << window->y();
        EXPECT_TRUE(available.contains(window->geometry())) << window->x() << "," << window->y();
        EXPECT_TRUE(test::waitUntil([&] { return model->windowSystem().isOnEveryDesktop(window->winId()); }, 10s));
        ASSERT_TRUE(test::waitUntil([&] { return window->isActive(); }, 10s));
        xdotool({ "key", "Escape" });
        EXPECT_TRUE(test::waitUntil([&] { return !window->isVisible(); }, 10s));
    }
}

TEST_F(ShellSessionTest, TheSwitcherHotKeyTogglesTheSwitcherPanel)
{
    startModel();
    // The default switcher shortcut, ⌃⌥⌘R: Super, Alt and Control with R.
    xdotool({ "key", "super+alt+ctrl+r" });
    ASSERT_TRUE(test::waitUntil([&] { return exposed(shell->panel("switcher")); }, 30s));
    QQuickWindow* panel = shell->panel("switcher");
    EXPECT_TRUE(test::waitUntil([&] { return model->windowSystem().isOnEveryDesktop(panel->winId()); }, 10s));
    EXPECT_TRUE(test::waitUntil([&] { return panel->isActive(); }, 10s));

    xdotool({ "key", "super+alt+ctrl+r" });
    EXPECT_TRUE(test::waitUntil([&] { return shell->panel("switcher") == nullptr; }, 30s));
}

// The hot key pressed while one of the program's own windows has the focus: the switcher opens
// and keeps the focus every time (the keyboard grab of the press once handed the focus back to
// the main window at the release, and the switcher closed again).
TEST_F(ShellSessionTest, TheSwitcherHotKeyOpensTheSwitcherOverTheFocusedMainWindowEveryTime)
{
    startModel();
    model->openMain();
    QQuickWindow* main = shell->mainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return main->isActive(); }, 30s));
    const QString mainWindowId = QString::number(main->winId());
    const auto switcherOpen = [&] {
        QQuickWindow* panel = shell->panel("switcher");
        return exposed(panel) && panel->isActive();
    };
    for (int attempt = 1; attempt <= 10; ++attempt) {
        SCOPED_TRACE(attempt);
        xdotool({ "windowactivate", "--sync", mainWindowId });
        ASSERT_TRUE(test::waitUntil([&] { return main->isActive(); }, 10s));
        xdotool({ "key", "super+alt+ctrl+r" });
        ASSERT_TRUE(test::waitUntil(switcherOpen, 30s));
        test::runEventLoopFor(400ms);
        ASSERT_TRUE(switcherOpen()) << "the switcher closed again";
        EXPECT_EQ(QGuiApplication::focusWindow(), shell->panel("switcher"));

        xdotool({ "key", "Escape" });
        ASSERT_TRUE(test::waitUntil([&] { return shell->panel("switcher") == nullptr; }, 30s));
        // A toggle right after a close counts as closing; the next try comes after that.
        test::runEventLoopFor(ui::SwitcherToggle::closingWindow + 100ms);
    }
}

// The switcher, the menu-bar window and the library window read the live preview as they open
// (the library's "Right now" strip, the menu-bar window's card), and a restore reads the desktop
// as its panel opens; an application that does not answer keeps that reading (on this thread)
// waiting a second for each call. Each window has the focus, from the X server and as Qt handled
// it (the restore panel leaves it where it was), and has drawn its first frame before the reading
// starts: read as it showed, it held the focus and drew only after that second, and the keys typed
// meanwhile went to the window that had the focus before. The window manager is held still while
// the window opens and goes on a moment later, so that the map and the focus come after the window
// is shown every time, as they may on any desktop.
TEST_F(ShellSessionTest, EachWindowHasTheFocusBeforeItReadsAnApplicationThatDoesNotAnswer)
{
    const auto pid = desk.addApplication({ .bundleIdentifier = "com.example.Stuck", .name = "Stuck" }).pid;
    desk.addWindow({ .pid = pid, .frame = Rect(100, 100, 600, 400), .title = "Busy" });
    desk.setResponsive(pid, false);
    // The library shows its strip above its cards: one workspace, with the application.
    WorkspaceSnapshot stuck;
    stuck.applications = { ApplicationSnapshot("com.example.Stuck", "Stuck", std::nullopt, {}, std::nullopt) };
    WorkspaceStore(home.path() / "data" / "workspaces")
        .save(Workspace(Uuid::random(), "Morning", "square.stack.3d.up", "teal", stuck));
    test::WatchedAccessibility watched(desk);
    const platform::ScopedPlatform watching(watched);
    // The frames each window has drawn (counted where they are swapped: the render thread's).
    std::map<QQuickWindow*, std::shared_ptr<std::atomic<int>>> frames;
    const QObject counting;
    QObject::connect(shell.get(), &ui::Shell::windowCreated, &counting, [&](QQuickWindow* window) {
        auto drawn = std::make_shared<std::atomic<int>>(0);
        frames[window] = drawn;
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [drawn] { ++*drawn; }, Qt::DirectConnection);
    });
    const auto framesOf = [&](QQuickWindow* window) {
        const auto found = frames.find(window);
        return found == frames.end() ? 0 : found->second->load();
    };
    startModel();
    test::X11OtherClient other;
    other.openWindow(QSize(200, 150));
    ASSERT_TRUE(test::waitUntil([&] { return other.viewable(); }, 30s));

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const auto focusedWindow = [&] {
        auto* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        const xcb_window_t focused = reply ? reply->focus : XCB_NONE;
        std::free(reply);
        return focused;
    };
    // openbox names its process on the root window.
    const pid_t windowManager = [&] {
        const char name[] = "_OPENBOX_PID";
        auto* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof(name) - 1, name), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        auto* property = xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, root, atom ? atom->atom : XCB_NONE, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const pid_t found = property && xcb_get_property_value_length(property) == 4
            ? pid_t(*static_cast<const std::uint32_t*>(xcb_get_property_value(property)))
            : 0;
        std::free(atom);
        std::free(property);
        return found;
    }();
    ASSERT_GT(windowManager, 0);

    const auto shownOrNull = [](QQuickWindow* window) { return window && window->isVisible() ? window : nullptr; };
    struct Opening {
        const char* window;
        // The restore panel never takes the focus: it stays where it was.
        bool takesFocus;
        std::function<void()> open;
        std::function<QQuickWindow*()> shown;
        std::function<void(QQuickWindow&)> close;
    };
    const Opening openings[] = {
        { "the switcher, by its hot key", true,
            [] {
                xdotool({ "key", "super+alt+ctrl+r" });
            },
            [&] { return shell->panel("switcher"); },
            [](QQuickWindow&) {
                xdotool({ "key", "Escape" });
            } },
        // What a click on the tray icon does (the window manager holds a click until it goes on).
        { "the menu-bar window", true, [&] { shell->toggleMenuBarWindow(QRect()); },
            [&] { return shownOrNull(shell->menuBarWindow()); },
            [](QQuickWindow&) {
                xdotool({ "key", "Escape" });
            } },
        { "the library window", true, [&] { model->openMain(); }, [&] { return shownOrNull(shell->mainWindow()); },
            [](QQuickWindow& window) { window.close(); } },
        // The restore of the workspace, which holds the application.
        { "the restore panel", false, [&] { model->restore(model->workspaces()->at(0)); },
            [&] { return shell->panel("restore"); },
            [&](QQuickWindow&) {
                model->restoreRun()->cancel();
                shell->closeRestorePanel();
            } },
    };
    for (const Opening& opening : openings) {
        SCOPED_TRACE(opening.window);
        // Somewhere else each time: xdotool waits for a move of the pointer.
        clickAt(other.frame().center() + QPoint(10 * int(&opening - openings), 0));
        ASSERT_TRUE(test::waitUntil([&] { return focusedWindow() == other.window(); }, 10s));
        std::map<QQuickWindow*, int> framesBefore;
        for (const auto& [window, drawn] : frames)
            framesBefore[window] = drawn->load();

        // The first call of the reading, on the application that does not answer: where the focus
        // is, and whether the window has drawn.
        struct AtReading {
            bool focused = false;
            bool drawn = false;
        };
        std::optional<AtReading> atReading;
        bool armed = true;
        watched.setBeforeCall([&] {
            if (!std::exchange(armed, false))
                return;
            QQuickWindow* window = opening.shown();
            const xcb_window_t focusOn = opening.takesFocus && window ? xcb_window_t(window->winId()) : other.window();
            atReading = AtReading {
                .focused = window && (QGuiApplication::focusWindow() == window) == opening.takesFocus
                    && focusedWindow() == focusOn,
                .drawn = window && framesOf(window) > framesBefore[window],
            };
        });
        ASSERT_EQ(::kill(windowManager, SIGSTOP), 0);
        opening.open();
        const bool shown = test::waitUntil([&] { return opening.shown() != nullptr; }, 30s);
        test::runEventLoopFor(50ms);
        ASSERT_EQ(::kill(windowManager, SIGCONT), 0);
        ASSERT_TRUE(shown);
        ASSERT_TRUE(test::waitUntil([&] { return atReading.has_value(); }, 30s)) << "no reading";
        EXPECT_TRUE(atReading->focused) << "the reading started before the window had the focus";
        EXPECT_TRUE(atReading->drawn) << "the reading started before the window had drawn";
        QQuickWindow* window = opening.shown();
        ASSERT_NE(window, nullptr);
        if (opening.takesFocus) {
            EXPECT_TRUE(test::waitUntil([&] { return window->isActive(); }, 10s));
        }
        watched.setBeforeCall({});
        opening.close(*window);
        ASSERT_TRUE(test::waitUntil([&] { return opening.shown() == nullptr; }, 10s));
        // The reading under way ends (a second for the application that does not answer).
        test::runEventLoopFor(1500ms);
    }
    xcb_disconnect(connection);
}

// The switcher opens centred and raised for the rows it shows, after the library grew while it was
// hidden, and stays there while it is open.
TEST_F(ShellSessionTest, TheSwitcherOpensCentredAfterTheLibraryGrew)
{
    WorkspaceStore store(home.path() / "data" / "workspaces");
    const auto save = [&](const std::string& name) {
        WorkspaceSnapshot snapshot;
        snapshot.applications = { ApplicationSnapshot("com.example.Notes", "Notes", std::nullopt, {}, std::nullopt) };
        store.save(Workspace(Uuid::random(), name, "square.stack.3d.up", "teal", snapshot));
    };
    save("Morning");
    startModel();
    shell->preparePanels();
    test::runEventLoopFor(std::chrono::milliseconds(ui::Shell::switcherAheadDelayMs + 300));
    QQuickWindow* panel = nullptr;
    const auto expectedTop = [&] {
        const QRect available = panel->screen()->availableGeometry();
        const qreal m = panel->property("margin").toReal();
        const auto origin = ui::panelOrigin(ui::PanelAnchor::Center,
            Rect(available.x(), available.y(), available.width(), available.height()),
            Size { panel->width() - 2 * m, panel->height() - 2 * m });
        return qRound(origin->y - m);
    };
    for (const char* added : { "Evening", "Reading" }) {
        SCOPED_TRACE(added);
        save(added);
        model->reload();
        test::runEventLoopFor(300ms);
        shell->toggleSwitcher();
        ASSERT_TRUE(test::waitUntil([&] { return exposed(shell->panel("switcher")); }, 30s));
        panel = shell->panel("switcher");
        test::runEventLoopFor(1s);
        EXPECT_EQ(panel->frameGeometry().y(), expectedTop()) << "height " << panel->height();
        shell->toggleSwitcher();
        ASSERT_TRUE(test::waitUntil([&] { return shell->panel("switcher") == nullptr; }, 30s));
        test::runEventLoopFor(ui::SwitcherToggle::closingWindow + 100ms);
    }
}

// What that came from: a keyboard grab on the root (a hot key held down, here another client's
// grab) moves no focus. The window that has the focus keeps it while the grab lasts and after; Qt
// took the grab for the focus leaving and its end for the focus coming back, and the focus came
// back to the main window after a switcher the hot key opened in between had taken it.
TEST_F(ShellSessionTest, AKeyboardGrabOnTheRootLeavesTheFocusWhereItIs)
{
    startModel();
    model->openMain();
    QQuickWindow* main = shell->mainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return main->isActive(); }, 30s));

    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    auto* grab = xcb_grab_keyboard_reply(
        other, xcb_grab_keyboard(other, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(grab->status, XCB_GRAB_STATUS_SUCCESS);
    std::free(grab);
    test::runEventLoopFor(1500ms);
    EXPECT_TRUE(main->isActive()) << "the grab took the focus";
    EXPECT_EQ(QGuiApplication::focusWindow(), main);

    xcb_ungrab_keyboard(other, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr)); // a round trip
    test::runEventLoopFor(300ms);
    EXPECT_TRUE(main->isActive());
    EXPECT_EQ(QGuiApplication::focusWindow(), main);
    xcb_disconnect(other);
}

TEST_F(ShellSessionTest, TheRestorePanelAppearsWithoutTakingTheFocus)
{
    WorkspaceStore store(home.path() / "data" / "workspaces");
    store.save(Workspace(Uuid::random(), "Morning", "square.stack.3d.up", "teal", {}));
    startModel();
    model->openMain();
    QQuickWindow* main = shell->mainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return main->isActive(); }, 30s));

    ASSERT_EQ(model->workspaces()->count(), 1);
    model->restore(model->workspaces()->at(0));
    ASSERT_TRUE(test::waitUntil([&] { return exposed(shell->panel("restore")); }, 30s));
    QQuickWindow* panel = shell->panel("restore");
    test::runEventLoopFor(500ms);
    EXPECT_TRUE(main->isActive());
    EXPECT_FALSE(panel->isActive());
    EXPECT_EQ(QGuiApplication::focusWindow(), main);
    EXPECT_TRUE(test::waitUntil([&] { return model->windowSystem().isOnEveryDesktop(panel->winId()); }, 10s));
    EXPECT_TRUE(model->windowSystem().hasState(panel->winId(), "ABOVE"));
    // In its corner of the screen.
    const QRect available = panel->screen()->availableGeometry();
    const int margin = qRound(panel->property("margin").toReal());
    EXPECT_EQ(panel->geometry().right() + 1 - margin, available.right() + 1 - 20);
    EXPECT_EQ(panel->geometry().bottom() + 1 - margin, available.bottom() + 1 - 20);
}

// The review sheet opens beside the restore panel that stays after a run, and moves beside it when
// a restore begins while it is open: on a screen of 1280 × 800 the panel in its corner covered the sheet's "Save
// Workspace", which a click then missed.
TEST_F(ShellSessionTest, TheRestorePanelLeavesTheReviewSheetsSaveInSight)
{
    WorkspaceStore store(home.path() / "data" / "workspaces");
    // An application that is not installed: the run ends with a failure, and its panel stays for
    // a while after it.
    WorkspaceSnapshot snapshot;
    snapshot.applications = { ApplicationSnapshot("com.example.Gone", "Gone", std::nullopt, {}, std::nullopt) };
    store.save(Workspace(Uuid::random(), "Morning", "square.stack.3d.up", "teal", snapshot));
    const auto pid = desk.addApplication({ .bundleIdentifier = "com.example.Notes", .name = "Notes" }).pid;
    desk.addWindow({ .pid = pid, .frame = Rect(100, 100, 600, 400), .title = "Notes" });
    startModel();
    model->openMain();
    QQuickWindow* main = shell->mainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return main->isActive(); }, 30s));
    ASSERT_EQ(model->workspaces()->count(), 1);
    const app::WorkspaceRef morning = model->workspaces()->at(0);

    const auto sheetWindow = [&]() -> QQuickWindow* {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->objectName() == QLatin1String("reviewSheet") && window->isExposed())
                return qobject_cast<QQuickWindow*>(window);
        }
        return nullptr;
    };
    // Where "Save Workspace" is on the screen, once the sheet shows it.
    const auto saveButton = [&]() -> QRect {
        QQuickWindow* sheet = sheetWindow();
        QQuickItem* save = sheet ? below(sheet->contentItem(), "reviewSave") : nullptr;
        if (save == nullptr || !save->isEnabled())
            return {};
        return QRect(save->mapToGlobal(QPointF(0, 0)).toPoint(), save->size().toSize());
    };
    const auto restorePanel = [&]() -> QRect {
        QQuickWindow* panel = shell->panel("restore");
        return exposed(panel) ? panel->frameGeometry() : QRect();
    };
    const auto saveInSight = [&] {
        const QRect save = saveButton();
        const QRect panel = restorePanel();
        return !save.isEmpty() && !panel.isEmpty() && !save.intersects(panel);
    };
    const auto saveAndCount = [&](int expected) {
        const QRect save = saveButton();
        ASSERT_FALSE(save.isEmpty());
        ASSERT_FALSE(restorePanel().isEmpty()) << "the panel closed before the click";
        clickAt(save.center());
        EXPECT_TRUE(test::waitUntil([&] { return model->workspaces()->count() == expected; }, 30s));
        EXPECT_TRUE(test::waitUntil([&] { return sheetWindow() == nullptr; }, 10s));
    };

    SCOPED_TRACE("the restore panel first, then the sheet");
    model->restore(morning);
    ASSERT_TRUE(test::waitUntil([&] { return !restorePanel().isEmpty(); }, 30s));
    // A new capture waits for the run to end; the panel stays a while after it.
    ASSERT_TRUE(test::waitUntil([&] { return model->restoreRun() && !model->restoreRun()->running(); }, 30s));
    model->beginCapture();
    EXPECT_TRUE(test::waitUntil(saveInSight, 30s)) << "panel " << restorePanel().x() << "," << restorePanel().y()
                                                   << " save " << saveButton().x() << "," << saveButton().y();
    saveAndCount(2);

    SCOPED_TRACE("the sheet first, then the restore panel");
    ASSERT_TRUE(test::waitUntil([&] { return shell->panel("restore") == nullptr; }, 30s));
    model->beginCapture();
    ASSERT_TRUE(test::waitUntil([&] { return !saveButton().isEmpty(); }, 30s));
    model->restore(morning);
    EXPECT_TRUE(test::waitUntil(saveInSight, 30s)) << "panel " << restorePanel().x() << "," << restorePanel().y()
                                                   << " save " << saveButton().x() << "," << saveButton().y();
    saveAndCount(3);
}

// The detail sheet keeps its place while the switcher is open over it (the switcher goes as soon as
// it loses the focus), and each opening with no panel on the screen puts it over the main window:
// the switcher pushed it to the screen's edge, and the sheet, kept between openings, opened there
// from then on, as it did after it had made way for a restore panel.
TEST_F(ShellSessionTest, TheDetailSheetOpensOverTheMainWindowAndStaysThereForTheSwitcher)
{
    WorkspaceStore store(home.path() / "data" / "workspaces");
    WorkspaceSnapshot snapshot;
    snapshot.applications = { ApplicationSnapshot("com.example.Gone", "Gone", std::nullopt, {}, std::nullopt) };
    store.save(Workspace(Uuid::random(), "Morning", "square.stack.3d.up", "teal", snapshot));
    startModel();
    model->openMain();
    QQuickWindow* main = shell->mainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return main->isActive(); }, 30s));
    ASSERT_EQ(model->workspaces()->count(), 1);
    const app::WorkspaceRef morning = model->workspaces()->at(0);
    QQuickItem* library = below(main->contentItem(), "libraryView");
    ASSERT_NE(library, nullptr);

    QQuickWindow* sheet = nullptr;
    const auto openSheet = [&] {
        QMetaObject::invokeMethod(library, "openDetail", Q_ARG(QVariant, QVariant::fromValue(morning)));
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->objectName() == QLatin1String("workspaceDetailSheet"))
                sheet = qobject_cast<QQuickWindow*>(window);
        }
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return sheet->isExposed(); }, 30s));
        test::runEventLoopFor(300ms);
    };
    const auto closeSheet = [&] {
        QMetaObject::invokeMethod(sheet, "finish");
        ASSERT_TRUE(test::waitUntil([&] { return !sheet->isVisible(); }, 30s));
    };
    // Centred over the main window (within the window manager's rounding).
    const auto overMain = [&] {
        const QPoint apart = sheet->geometry().center() - main->geometry().center();
        return std::abs(apart.x()) <= 2;
    };

    openSheet();
    EXPECT_TRUE(overMain()) << sheet->x() << " main " << main->x();
    const QPoint placed = sheet->position();
    shell->toggleSwitcher();
    ASSERT_TRUE(test::waitUntil([&] { return exposed(shell->panel("switcher")); }, 30s));
    test::runEventLoopFor(300ms);
    EXPECT_EQ(sheet->position(), placed);
    shell->toggleSwitcher();
    ASSERT_TRUE(test::waitUntil([&] { return shell->panel("switcher") == nullptr; }, 30s));
    closeSheet();
    openSheet();
    EXPECT_TRUE(overMain()) << sheet->x() << " main " << main->x();

    // Made way for a restore panel: once the panel has gone, the next opening is over the main
    // window again.
    model->restore(morning);
    ASSERT_TRUE(test::waitUntil([&] { return exposed(shell->panel("restore")); }, 30s));
    ASSERT_TRUE(
        test::waitUntil([&] { return !sheet->geometry().intersects(shell->panel("restore")->frameGeometry()); }, 30s));
    closeSheet();
    ASSERT_TRUE(test::waitUntil([&] { return shell->panel("restore") == nullptr; }, 30s));
    openSheet();
    EXPECT_TRUE(overMain()) << sheet->x() << " main " << main->x();
    closeSheet();
}

// The review and detail sheets keep their size when the person drags a border to shrink or grow
// them: their views are laid out for that size. Shrunk, the review's rows wrote over their counts
// and its footer's summary ran under "Cancel".
TEST_F(ShellSessionTest, TheSheetsKeepTheirSizeWhenThePersonResizesThem)
{
    WorkspaceStore store(home.path() / "data" / "workspaces");
    WorkspaceSnapshot snapshot;
    snapshot.applications = { ApplicationSnapshot("com.example.Gone", "Gone", std::nullopt, {}, std::nullopt) };
    store.save(Workspace(Uuid::random(), "Morning", "square.stack.3d.up", "teal", snapshot));
    const auto pid = desk.addApplication({ .bundleIdentifier = "com.example.Notes", .name = "Notes" }).pid;
    desk.addWindow({ .pid = pid, .frame = Rect(100, 100, 600, 400), .title = "Notes" });
    startModel();
    model->openMain();
    QQuickWindow* main = shell->mainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return main->isActive(); }, 30s));
    ASSERT_EQ(model->workspaces()->count(), 1);
    const auto shown = [](const char* name) -> QQuickWindow* {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->objectName() == QLatin1String(name) && window->isExposed())
                return qobject_cast<QQuickWindow*>(window);
        }
        return nullptr;
    };
    // Asks the window manager for each size in turn, as a drag of the window's border does; the
    // window keeps `size`.
    const auto resizeKeeps = [&](QQuickWindow* sheet, QSize size) {
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return sheet->size() == size; }, 30s)) << sheet->width();
        for (const QSize asked : { QSize(320, 240), QSize(1100, 760) }) {
            xdotool({ "windowsize", QString::number(sheet->winId()), QString::number(asked.width()),
                QString::number(asked.height()) });
            test::runEventLoopFor(500ms);
            EXPECT_EQ(sheet->size(), size) << sheet->objectName().toStdString() << " asked " << asked.width() << "×"
                                           << asked.height() << ", is " << sheet->width() << "×" << sheet->height();
        }
    };

    model->beginCapture();
    ASSERT_TRUE(test::waitUntil([&] { return shown("reviewSheet") != nullptr; }, 30s));
    resizeKeeps(shown("reviewSheet"), QSize(580, 600));
    model->discardDraft();
    ASSERT_TRUE(test::waitUntil([&] { return shown("reviewSheet") == nullptr; }, 30s));

    QQuickItem* library = below(main->contentItem(), "libraryView");
    ASSERT_NE(library, nullptr);
    QMetaObject::invokeMethod(library, "openDetail", Q_ARG(QVariant, QVariant::fromValue(model->workspaces()->at(0))));
    ASSERT_TRUE(test::waitUntil([&] { return shown("workspaceDetailSheet") != nullptr; }, 30s));
    QQuickWindow* detail = shown("workspaceDetailSheet");
    resizeKeeps(detail, QSize(600, 620));
    QMetaObject::invokeMethod(detail, "finish");
}

// The panels are drawn for the screen as it is when they open: opaque without a compositing
// manager (this session has none), transparent with a shadow once a client owns the screen's
// compositing selection, and opaque again when it is gone.
TEST_F(ShellSessionTest, PanelsFollowWhetherTheScreenHasACompositor)
{
    startModel();
    const auto switcherColour = [&] {
        model->toggleSwitcher();
        EXPECT_TRUE(test::waitUntil([&] { return exposed(shell->panel("switcher")); }, 30s));
        QQuickWindow* panel = shell->panel("switcher");
        const QColor colour = panel ? panel->color() : QColor();
        if (panel)
            panel->close();
        test::runEventLoopFor(ui::SwitcherToggle::closingWindow + 100ms);
        return colour;
    };
    EXPECT_EQ(model->windowSystem().compositing(), false);
    EXPECT_EQ(switcherColour().alpha(), 255);

    {
        // A stand-in compositing manager: a client owning _NET_WM_CM_S0.
        xcb_connection_t* compositor = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(compositor), 0);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(compositor)).data;
        const xcb_window_t owner = xcb_generate_id(compositor);
        xcb_create_window(compositor, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char name[] = "_NET_WM_CM_S0";
        auto* atom = xcb_intern_atom_reply(compositor, xcb_intern_atom(compositor, 0, sizeof(name) - 1, name), nullptr);
        ASSERT_NE(atom, nullptr);
        xcb_set_selection_owner(compositor, owner, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        std::free(xcb_get_input_focus_reply(compositor, xcb_get_input_focus(compositor), nullptr)); // a round trip
        EXPECT_EQ(model->windowSystem().compositing(), true);
        EXPECT_EQ(switcherColour().alpha(), 0);
        xcb_disconnect(compositor); // the selection goes with its owner
    }
    EXPECT_TRUE(test::waitUntil([&] { return !model->windowSystem().compositing(); }, 10s));
    EXPECT_EQ(switcherColour().alpha(), 255);
}

// A click into another program's window takes the focus from the switcher, which closes.
TEST_F(ShellSessionTest, TheSwitcherClosesWhenThePersonClicksIntoAnotherWindow)
{
    startModel();
    test::X11OtherClient other;
    other.openWindow(QSize(200, 150));
    ASSERT_TRUE(test::waitUntil([&] { return other.viewable(); }, 30s));

    xdotool({ "key", "super+alt+ctrl+r" });
    ASSERT_TRUE(test::waitUntil([&] { return exposed(shell->panel("switcher")); }, 30s));
    QQuickWindow* panel = shell->panel("switcher");
    ASSERT_TRUE(test::waitUntil([&] { return panel->isActive(); }, 10s));
    test::runEventLoopFor(300ms);
    ASSERT_TRUE(exposed(shell->panel("switcher"))); // it stays while it has the focus

    const QRect window = other.frame();
    ASSERT_FALSE(window.isEmpty());
    ASSERT_FALSE(panel->geometry().contains(window.center())) << "the switcher covers the other window";
    clickAt(window.center());
    EXPECT_TRUE(test::waitUntil([&] { return shell->panel("switcher") == nullptr; }, 30s));
}

// A shortcut recorded in the settings screen with the keyboard is grabbed from the X server at
// once, the old one is let go, and pressing the new one does what it is for.
TEST_F(ShellSessionTest, AShortcutRecordedInTheSettingsIsGrabbedAndFires)
{
    startModel();
    model->setShowingSettings(true);
    model->openMain();
    QQuickWindow* main = shell->mainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return main->isActive(); }, 30s));
    QQuickItem* recorder = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (recorder = below(main->contentItem(), "recorder2")) != nullptr; }, 10s));
    EXPECT_EQ(recorder->property("label").toString(), "Meta+Ctrl+Alt+R");

    // The General pane is taller than the window: the person scrolls down to the shortcuts.
    const QPointF middle(recorder->width() / 2, recorder->height() / 2);
    const auto inView = [&] {
        const QPointF at = recorder->mapToScene(middle);
        return at.y() > 20 && at.y() < main->height() - 20;
    };
    const QPoint centre = main->mapToGlobal(QPoint(main->width() / 2, main->height() / 2));
    xdotool({ "mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y()) });
    for (int i = 0; i < 60 && !inView(); ++i) {
        xdotool({ "click", "5" });
        test::runEventLoopFor(30ms);
    }
    ASSERT_TRUE(test::waitUntil(inView, 5s));
    test::runEventLoopFor(300ms); // the scrolling comes to rest
    clickAt(recorder->mapToGlobal(middle).toPoint());
    ASSERT_TRUE(test::waitUntil([&] { return recorder->property("recording").toBool(); }, 10s));
    xdotool({ "key", "ctrl+shift+k" });
    ASSERT_TRUE(test::waitUntil([&] { return !recorder->property("recording").toBool(); }, 10s));
    EXPECT_EQ(recorder->property("label").toString(), "Ctrl+Shift+K");
    EXPECT_EQ(model->settingsRecord().shortcuts.count("2"), 1u);

    {
        test::X11OtherClient other;
        EXPECT_FALSE(other.grab('k', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT)); // ours now
        EXPECT_TRUE(other.grab('r', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4)); // let go
    } // the other client's grabs go with it

    EXPECT_EQ(shell->panel("switcher"), nullptr);
    xdotool({ "key", "ctrl+shift+k" });
    EXPECT_TRUE(test::waitUntil([&] { return exposed(shell->panel("switcher")); }, 30s));
}

// The switcher's combination, held by another X client when the program starts, shows as taken in
// the settings; once that client lets go, opening the settings again grabs it and it works.
TEST_F(ShellSessionTest, AShortcutAnotherClientHeldIsGrabbedOnceFreeWhenTheSettingsOpen)
{
    auto holder = std::make_unique<test::X11OtherClient>();
    ASSERT_TRUE(holder->grab('r', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4));
    startModel();
    ASSERT_TRUE(model->settings()->switcherShortcutUnavailable());
    EXPECT_FALSE(model->settings()->saveShortcutUnavailable());
    model->setShowingSettings(true);
    model->openMain();
    QQuickWindow* main = shell->mainWindow();
    ASSERT_NE(main, nullptr);
    QQuickItem* row = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (row = below(main->contentItem(), "shortcutRow2")) != nullptr; }, 10s));
    EXPECT_EQ(row->property("subtitle").toString(), "Taken by another app — pick a different combination.");

    holder.reset(); // the other program quits, and its grabs go with it (once the server has seen it)
    ASSERT_TRUE(test::waitUntil(
        [&] {
            model->setShowingSettings(false);
            model->setShowingSettings(true);
            return !model->settings()->switcherShortcutUnavailable();
        },
        10s));
    // The settings are made afresh each time they show.
    ASSERT_TRUE(test::waitUntil([&] { return (row = below(main->contentItem(), "shortcutRow2")) != nullptr; }, 10s));
    EXPECT_EQ(row->property("subtitle").toString(), "");
    {
        test::X11OtherClient other;
        EXPECT_FALSE(other.grab('r', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4)); // ours now
    }
    main->close();
    test::runEventLoopFor(300ms);
    xdotool({ "key", "super+alt+ctrl+r" });
    EXPECT_TRUE(test::waitUntil([&] { return exposed(shell->panel("switcher")); }, 30s));
}

} // namespace
} // namespace kavelo::testing
