// The shell's windows under Xvfb with a window manager and a tray host, wired as the program wires
// them: the tray icon, the switcher's global hot key, and the panels' focus and desktops.
#include "support/QtWait.h"
#include "support/TemporaryFolder.h"
#include "XdoTool.h"

#include "app/AppModel.h"
#include "app/AppSettings.h"
#include "app/AppSettingsCodec.h"
#include "async/QtExecutor.h"
#include "engine/model/Workspace.h"
#include "engine/store/WorkspaceStore.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxSystemServices.h"
#include "platform/sim/SimDesktop.h"
#include "ui/shell/DockPresence.h"
#include "ui/shell/Shell.h"
#include "ui/shell/ShellModules.h"
#include "ui/shell/TrayIcon.h"
#include "ui/shell/X11WindowState.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <gtest/gtest.h>

namespace kavelo::testing {
namespace {

using namespace std::chrono_literals;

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
    ui::TrayIcon tray(QIcon(QPixmap::fromImage(glyph)));
    QObject::connect(&tray, &ui::TrayIcon::clicked, shell.get(), &ui::Shell::toggleMenuBarWindow);
    tray.show();
    ASSERT_TRUE(test::waitUntil([&] { return !tray.geometry().isEmpty(); }, 30s));
    const QRect icon = tray.geometry();
    EXPECT_EQ(tray.menu().actions().size(), 2);
    EXPECT_EQ(tray.menu().actions().at(0)->text(), "Open Kavelo");
    EXPECT_EQ(tray.menu().actions().at(1)->text(), "Quit Kavelo");

    xdotool({ "mousemove", "--sync", QString::number(icon.center().x()), QString::number(icon.center().y()) });
    xdotool({ "click", "1" });
    ASSERT_TRUE(test::waitUntil([&] { return exposed(shell->menuBarWindow()); }, 30s));
    QQuickWindow* window = shell->menuBarWindow();
    // It hangs next to the icon, inside the screen.
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->geometry())) << window->x() << "," << window->y();
    EXPECT_LE(std::abs(window->geometry().right() - icon.right()), std::max(0, window->width()));
    EXPECT_FALSE(dock.regular()); // opening the menu-bar window changes no presence
}

TEST_F(ShellSessionTest, TheSwitcherHotKeyTogglesTheSwitcherPanel)
{
    startModel();
    // The default switcher shortcut, ⌃⌥⌘R: Super, Alt and Control with R.
    xdotool({ "key", "super+alt+ctrl+r" });
    ASSERT_TRUE(test::waitUntil([&] { return exposed(shell->panel("switcher")); }, 30s));
    QQuickWindow* panel = shell->panel("switcher");
    EXPECT_TRUE(test::waitUntil([&] { return ui::isOnEveryX11Desktop(*panel); }, 10s));
    EXPECT_TRUE(test::waitUntil([&] { return panel->isActive(); }, 10s));

    xdotool({ "key", "super+alt+ctrl+r" });
    EXPECT_TRUE(test::waitUntil([&] { return shell->panel("switcher") == nullptr; }, 30s));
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
    EXPECT_TRUE(test::waitUntil([&] { return ui::isOnEveryX11Desktop(*panel); }, 10s));
    EXPECT_TRUE(ui::hasX11State(*panel, "ABOVE"));
    // In its corner of the screen.
    const QRect available = panel->screen()->availableGeometry();
    const int margin = qRound(panel->property("margin").toReal());
    EXPECT_EQ(panel->geometry().right() + 1 - margin, available.right() + 1 - 20);
    EXPECT_EQ(panel->geometry().bottom() + 1 - margin, available.bottom() + 1 - 20);
}

} // namespace
} // namespace kavelo::testing
