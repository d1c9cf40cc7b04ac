// The shell's windows and every view of the program, with the real model on the simulated desktop,
// offscreen: each loads without a QML warning, has its size and draws something.
#include "support/AppScene.h"
#include "ui/shell/DockPresence.h"
#include "ui/shell/Shell.h"
#include "ui/shell/ShellModules.h"
#include "ui/shell/TrayIcon.h"
#include "ui/support/QmlHarness.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

namespace kavelo::testing {
namespace {

using namespace std::chrono_literals;

class ShellViewsTest : public ::testing::Test, public AppScene {
protected:
    ShellViewsTest() { ui::registerShellModules(); }
    ~ShellViewsTest() override
    {
        if (shell)
            shell->closeAll();
        model.reset();
    }

    // The model with the shell as its views (instead of the recording hooks).
    app::AppModel& startShell()
    {
        shell = std::make_unique<ui::Shell>(harness.engine(), dock);
        model = std::make_unique<app::AppModel>(executor, system.services(), data.path(), *shell);
        shell->setModel(model.get());
        return *model;
    }

    // An onboarded person with the permission: the library shows.
    void onboard()
    {
        app::AppSettings settings;
        settings.onboarded = true;
        storeSettings(settings);
    }

    app::CaptureDraft* capture()
    {
        runningApplication("com.example.Notes", "Notes");
        model->beginCapture();
        for (int i = 0; i < 100 && !model->draft(); ++i)
            runFor(100ms);
        return model->draft();
    }

    app::RestoreRun* restore()
    {
        const auto workspace = saveWorkspace("Morning");
        model->reload();
        model->restore(listed("Morning"));
        return model->restoreRun();
    }

    static void expectDrawn(QQuickWindow& window, QSize size)
    {
        const QImage image = window.grabWindow();
        EXPECT_EQ(image.size() / image.devicePixelRatio(), size) << window.objectName().toStdString();
        EXPECT_FALSE(test::QmlHarness::isBlank(image)) << window.objectName().toStdString();
    }

    static QQuickItem* findItem(QQuickWindow& window, const QString& name)
    {
        // Top-level items are the window's children, not its content item's.
        return window.findChild<QQuickItem*>(name);
    }

    test::QmlHarness harness;
    ui::DockPresence dock;
    std::unique_ptr<ui::Shell> shell;
};

// Every view of the screens, through its module, with the inputs it declares.
TEST_F(ShellViewsTest, EveryViewLoadsWithTheRealModel)
{
    onboard();
    startShell();
    auto* draft = capture();
    ASSERT_NE(draft, nullptr);
    const auto run = restore();
    ASSERT_NE(run, nullptr);
    const QVariant model = QVariant::fromValue(this->model.get());

    struct Case {
        QString uri, type;
        QVariantMap properties;
        QSize size;
    };
    const std::vector<Case> cases {
        { "Kavelo.Library", "LibraryView", { { "model", model } }, QSize(820, 576) },
        { "Kavelo.Onboarding", "OnboardingView", { { "model", model } }, QSize(820, 576) },
        { "Kavelo.Settings", "SettingsView", { { "model", model } }, QSize(820, 520) },
        { "Kavelo.Review", "CaptureReviewView", { { "model", model }, { "draft", QVariant::fromValue(draft) } },
            QSize(580, 600) },
        { "Kavelo.Review", "WorkspaceDetailView",
            { { "model", model }, { "workspace", QVariant::fromValue(listed("Morning")) } }, QSize(600, 620) },
        { "Kavelo.Restore", "RestoreView", { { "model", model }, { "run", QVariant::fromValue(run) } },
            QSize(380, 120) },
        { "Kavelo.MenuBar", "MenuBarView", { { "model", model } }, QSize(330, 420) },
        { "Kavelo.Switcher", "SwitcherView", { { "model", model } }, QSize(480, 300) },
        { "Kavelo.Shell", "ToastView", { { "message", "Saved “Morning”" } }, QSize(200, 60) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        test::QmlHarness views;
        QQuickItem* item = views.load(c.uri, c.type, c.properties, c.size, true);
        ASSERT_NE(item, nullptr);
        // The menu-bar window, the switcher and the restore panel are as high as their content.
        const bool contentHeight = c.type == QLatin1String("MenuBarView") || c.type == QLatin1String("SwitcherView")
            || c.type == QLatin1String("RestoreView");
        if (contentHeight) {
            EXPECT_EQ(item->implicitWidth(), c.size.width());
            EXPECT_GT(item->implicitHeight(), 0);
        } else if (c.type != QLatin1String("ToastView")) {
            EXPECT_EQ(QSizeF(item->implicitWidth(), item->implicitHeight()), QSizeF(c.size));
        }
        test::QmlHarness::wait(400); // the toast's entrance
        const QImage image = views.grab();
        EXPECT_EQ(image.size() / image.devicePixelRatio(), c.size);
        EXPECT_FALSE(test::QmlHarness::isBlank(image));
    }
}

// The main window: found by its objectName, its sizes, the onboarding until the person is
// onboarded with the permission, then the library.
TEST_F(ShellViewsTest, MainWindowShowsOnboardingThenLibrary)
{
    desk.setTrusted(false);
    auto& model = startShell();
    EXPECT_FALSE(shell->openMainWindow()); // none yet: a new one opens
    QQuickWindow* window = shell->mainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->objectName(), "main");
    EXPECT_EQ(window->title(), "Kavelo");
    EXPECT_EQ(window->minimumSize(), QSize(640, 440));
    EXPECT_EQ(window->size(), QSize(820, 576));
    QTest::qWait(400); // the content fades in
    EXPECT_NE(findItem(*window, "onboardingView"), nullptr);
    EXPECT_EQ(findItem(*window, "libraryView"), nullptr);
    expectDrawn(*window, QSize(820, 576));

    model.settings()->setOnboarded(true);
    desk.setTrusted(true);
    runFor(1100ms); // the permission poll
    QTest::qWait(10); // the old content goes
    EXPECT_TRUE(model.accessibilityGranted());
    EXPECT_NE(findItem(*window, "libraryView"), nullptr);
    EXPECT_EQ(findItem(*window, "onboardingView"), nullptr);

    desk.setTrusted(false); // withdrawn: back to the onboarding
    runFor(1100ms);
    QTest::qWait(10);
    EXPECT_NE(findItem(*window, "onboardingView"), nullptr);
}

// The main window is found by its identifier: a window whose title changed is still the one, and
// opening it again makes no second window.
TEST_F(ShellViewsTest, MainWindowIsFoundByItsIdentifierNotItsTitle)
{
    startShell();
    shell->openMainWindow();
    QQuickWindow* window = shell->mainWindow();
    ASSERT_NE(window, nullptr);
    window->setTitle("Settings");
    window->hide();
    EXPECT_TRUE(shell->openMainWindow());
    EXPECT_EQ(shell->mainWindow(), window);
    EXPECT_TRUE(window->isVisible());
    int mains = 0;
    for (QWindow* each : QGuiApplication::topLevelWindows())
        mains += each->objectName() == QLatin1String("main");
    EXPECT_EQ(mains, 1);
}

// Each window shortcut sequence is defined once in the main window, so Qt never finds it
// ambiguous; ⌘S starts one capture and ⌘, shows the settings.
TEST_F(ShellViewsTest, WindowShortcutsAreDefinedOnceAndEachLeadsToOneAction)
{
    onboard();
    auto& model = startShell();
    runningApplication("com.example.Notes", "Notes");
    shell->openMainWindow();
    QQuickWindow* window = shell->mainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    std::multiset<QString> sequences;
    for (QObject* object : window->findChildren<QObject*>()) {
        if (qstrcmp(object->metaObject()->className(), "QQuickShortcut") == 0)
            sequences.insert(object->property("sequence").toString());
    }
    EXPECT_EQ(sequences.count("Ctrl+S"), 1u);
    EXPECT_EQ(sequences.count("Ctrl+I"), 1u);
    EXPECT_EQ(sequences.count("Ctrl+,"), 1u);
    EXPECT_EQ(std::set<QString>(sequences.begin(), sequences.end()).size(), sequences.size());

    window->requestActivate();
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(model.capturing());
    for (int i = 0; i < 100 && !model.draft(); ++i)
        runFor(100ms);
    ASSERT_NE(model.draft(), nullptr);
    model.discardDraft();

    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(model.showingSettings());
}

// The review sheet is a window-modal window over the main window while a draft exists; closing
// it discards the draft.
TEST_F(ShellViewsTest, ReviewSheetLivesAsLongAsTheDraft)
{
    onboard();
    startShell();
    shell->openMainWindow();
    QQuickWindow* window = shell->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* sheet = window->findChild<QQuickWindow*>("reviewSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->isVisible());
    // The sheet comes up with its content already made: never an empty window first.
    bool contentWhenShown = false;
    QObject::connect(sheet, &QWindow::visibleChanged, sheet, [&](bool visible) {
        if (visible)
            contentWhenShown = sheet->findChild<QQuickItem*>("captureReviewView") != nullptr;
    });

    ASSERT_NE(capture(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_TRUE(contentWhenShown);
    EXPECT_EQ(sheet->modality(), Qt::WindowModal);
    EXPECT_EQ(sheet->transientParent(), window);
    expectDrawn(*sheet, QSize(580, 600));

    sheet->close();
    EXPECT_EQ(model->draft(), nullptr);
    EXPECT_FALSE(sheet->isVisible());
}

// Toasts float at the bottom of the main window; a new one replaces the text in place.
TEST_F(ShellViewsTest, ToastShowsTheModelsText)
{
    onboard();
    auto& model = startShell();
    shell->openMainWindow();
    QQuickWindow* window = shell->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* toast = findItem(*window, "toast");
    ASSERT_NE(toast, nullptr);
    EXPECT_FALSE(toast->isVisible());

    model.show("Saved “Morning”");
    QTest::qWait(400);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_DOUBLE_EQ(toast->opacity(), 1.0);
    const QPointF place = toast->mapToScene(QPointF(toast->width() / 2, toast->height()));
    EXPECT_NEAR(place.x(), window->width() / 2.0, 1);
    EXPECT_NEAR(place.y(), window->height() - 16, 1);

    model.show("Deleted “Morning”");
    QTest::qWait(400);
    EXPECT_EQ(findItem(*window, "toastView")->property("shown").toString(), "Deleted “Morning”");

    runFor(2600ms);
    QTest::qWait(400);
    EXPECT_FALSE(toast->isVisible());
}

// The floating panels: the switcher centred and raised, taking the focus, toggled; the restore
// panel in the bottom-right corner, never taking the focus, replaced by the next run.
TEST_F(ShellViewsTest, PanelsFloatInTheirPlaces)
{
    onboard();
    auto& model = startShell();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();

    model.toggleSwitcher();
    QQuickWindow* switcher = shell->panel("switcher");
    ASSERT_NE(switcher, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(switcher));
    const auto flags = switcher->flags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool) && flags.testFlag(Qt::FramelessWindowHint)
        && flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    // On every desktop: asked before it was shown and again once it is mapped.
    EXPECT_TRUE(system.windows.isOnEveryDesktop(switcher->winId()));
    QTest::qWait(10);
    EXPECT_GE(system.windows.shownRequests(), 1);
    const qreal margin = switcher->property("margin").toReal();
    EXPECT_EQ(switcher->width() - 2 * margin, 480);
    const QRectF view(switcher->x() + margin, switcher->y() + margin, 480, switcher->height() - 2 * margin);
    EXPECT_NEAR(view.center().x(), available.x() + available.width() / 2.0, 1);
    EXPECT_NEAR(view.center().y(), available.y() + available.height() / 2.0 - 0.1 * available.height(), 1);
    expectDrawn(*switcher, switcher->size());
    model.toggleSwitcher();
    QTest::qWait(10);
    EXPECT_EQ(shell->panel("switcher"), nullptr);

    auto* first = restore();
    QQuickWindow* panel = shell->panel("restore");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    EXPECT_TRUE(panel->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel->property("_q_showWithoutActivating").toBool());
    EXPECT_TRUE(system.windows.isOnEveryDesktop(panel->winId()));
    EXPECT_EQ(panel->property("run").value<app::RestoreRun*>(), first);
    const qreal m = panel->property("margin").toReal();
    EXPECT_EQ(panel->width() - 2 * m, 380);
    EXPECT_EQ(panel->x() + panel->width() - m, available.x() + available.width() - 20);
    EXPECT_EQ(panel->y() + panel->height() - m, available.y() + available.height() - 20);
    expectDrawn(*panel, panel->size());

    // The panel follows its view's height and stays in its corner.
    auto* restoreView = findItem(*panel, "restoreView");
    ASSERT_NE(restoreView, nullptr);
    restoreView->setImplicitHeight(200);
    QTest::qWait(10);
    EXPECT_EQ(panel->height() - 2 * m, 200);
    EXPECT_EQ(panel->y() + panel->height() - m, available.y() + available.height() - 20);
}

// The Dock presence: opening the main window makes the program regular; closing it drops the
// presence a moment later, even while a panel stays open.
TEST_F(ShellViewsTest, ClosingTheMainWindowDropsTheDockPresenceWhilePanelsStay)
{
    onboard();
    auto& model = startShell();
    model.openMain();
    QQuickWindow* window = shell->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(dock.regular());
    model.toggleSwitcher();
    ASSERT_NE(shell->panel("switcher"), nullptr);

    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dock.regular(); }, 2000));
    EXPECT_NE(shell->panel("switcher"), nullptr);
    QTest::qWait(10);
    EXPECT_EQ(shell->mainWindow(), nullptr); // closed for good: the next one starts afresh

    model.openMain();
    EXPECT_TRUE(dock.regular());
    ASSERT_NE(shell->mainWindow(), nullptr);
    EXPECT_NE(shell->mainWindow(), window);
}

// The menu-bar window hangs from the tray icon (below a top tray, above a bottom one, right edges
// aligned), or next to the cursor when the tray gives no geometry, and never leaves the screen.
TEST(MenuBarWindowPlacement, HangsFromTheIconInsideTheScreen)
{
    const QRect screen(0, 0, 1280, 800);
    const QSize size(320, 360);
    struct Case {
        const char* what;
        QRect icon;
        QPoint cursor;
        QPoint origin;
    };
    const Case cases[] = {
        { "top tray", QRect(1200, 0, 24, 24), {}, QPoint(904, 28) },
        { "bottom tray", QRect(1200, 776, 24, 24), {}, QPoint(904, 412) },
        { "icon at the left edge", QRect(0, 0, 24, 24), {}, QPoint(0, 28) },
        { "no geometry: under the cursor", QRect(), QPoint(640, 100), QPoint(480, 104) },
        { "no geometry, cursor low: above it", QRect(), QPoint(640, 700), QPoint(480, 336) },
        { "no geometry, cursor in a corner", QRect(), QPoint(1279, 799), QPoint(960, 435) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::menuBarWindowOrigin(c.icon, c.cursor, size, screen), c.origin) << c.what;
}

} // namespace
} // namespace kavelo::testing
