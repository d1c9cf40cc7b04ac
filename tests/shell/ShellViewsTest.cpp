// The shell's windows and every view of the program, with the real model on the simulated desktop,
// offscreen: each loads without a QML warning, has its size and draws something.
#include "platform/sim/SimLaunchServices.h"
#include "support/AppScene.h"
#include "support/TemporaryFolder.h"
#include "ui/logic/PanelPlacement.h"
#include "ui/shell/DockPresence.h"
#include "ui/shell/Shell.h"
#include "ui/shell/ShellModules.h"
#include "ui/shell/TrayIcon.h"
#include "ui/support/Eventually.h"
#include "ui/support/QmlHarness.h"
#include "ui/support/TypesRead.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

namespace kavelo::testing {
namespace {

using namespace std::chrono_literals;

class ShellViewsTest : public ::testing::Test, public AppScene {
protected:
    ShellViewsTest() { ui::registerShellModules(); }
    ~ShellViewsTest() override
    {
        test::QmlHarness::quietRenderThreads();
        if (shell)
            shell->closeAll();
        model.reset();
    }

    // The model with the shell as its views (instead of the recording hooks).
    app::AppModel& startShell(app::AppModel::LibraryLoading loading = app::AppModel::LibraryLoading::atOnce)
    {
        shell = std::make_unique<ui::Shell>(harness.engine(), dock);
        model = std::make_unique<app::AppModel>(executor, system.services(), data.path(), *shell, nullptr, loading);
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
        { "Kavelo.Components", "ToastView", { { "message", "Saved “Morning”" } }, QSize(200, 60) },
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

// The main window's QML is read ahead while the rest starts, and the window made while it is still
// being read waits for it. The main menu is not made for the window's first frame: it comes right
// after it.
TEST_F(ShellViewsTest, TheMenuFollowsTheMainWindowsFirstFrame)
{
    onboard();
    saveWorkspace("Work");
    auto& model = startShell(app::AppModel::LibraryLoading::inBackground);
    shell->prepareMainWindow();
    runFor(100ms); // the scan ends
    EXPECT_TRUE(model.libraryReady());

    const test::TypesRead types;
    shell->openMainWindow();
    QQuickWindow* window = shell->mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->findChild<QObject*>("mainMenu"), nullptr);
    // Nor are its types read for it, nor the toast's (the window names them by their files).
    EXPECT_TRUE(types.read("LibraryView.qml"));
    for (const auto* file : { "MainMenu.qml", "ThemedMenu.qml", "ThemedMenuItem.qml", "ToastView.qml" })
        EXPECT_FALSE(types.read(file)) << file;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(names(), std::vector<std::string> { "Work" });
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->findChild<QObject*>("mainMenu") != nullptr; }, 2000));
    EXPECT_TRUE(types.read("ThemedMenu.qml"));
}

// What each frame of the main window shows, taken while the frame takes its state from the items
// (the main thread waits meanwhile).
struct FramesSeen {
    std::atomic<int> frames = 0;
    std::atomic<int> firstWithCards = -1;
    std::atomic<bool> invitation = false;

    static bool shows(const QQuickItem* item, const QString& name)
    {
        if (!item->isVisible() || item->opacity() <= 0)
            return false;
        if (item->objectName() == name && item->width() > 0 && item->height() > 0)
            return true;
        const auto children = item->childItems();
        return std::any_of(
            children.begin(), children.end(), [&name](const QQuickItem* child) { return shows(child, name); });
    }

    void follow(QQuickWindow& window)
    {
        QObject::connect(
            &window, &QQuickWindow::beforeSynchronizing, &window,
            [this, &window] {
                const int frame = frames++;
                if (firstWithCards < 0 && shows(window.contentItem(), QStringLiteral("workspaceCard")))
                    firstWithCards = frame;
                if (shows(window.contentItem(), QStringLiteral("emptyLibrary")))
                    invitation = true;
            },
            Qt::DirectConnection);
    }
};

// The program's start reads the library in the background while the main window is made: a
// library read by the time the window is made is in its first frame; one read later fills in the
// window it finds, which meanwhile shows neither cards nor the empty library's invitation.
TEST_F(ShellViewsTest, TheMainWindowsFirstFrameShowsTheCardsOfALibraryAlreadyRead)
{
    onboard();
    saveWorkspace("Work");
    for (const bool readFirst : { true, false }) {
        SCOPED_TRACE(readFirst ? "read before the window" : "read after the window");
        auto& model = startShell(app::AppModel::LibraryLoading::inBackground);
        EXPECT_FALSE(model.libraryReady());
        if (readFirst)
            runFor(100ms); // the scan ends
        FramesSeen seen;
        QObject::connect(shell.get(), &ui::Shell::windowCreated, shell.get(), [&seen](QQuickWindow* window) {
            if (window->objectName() == QLatin1String("main"))
                seen.follow(*window);
        });
        shell->openMainWindow();
        QQuickWindow* window = shell->mainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen.frames > 0; }, 2000));
        if (readFirst) {
            EXPECT_EQ(seen.firstWithCards, 0);
        } else {
            QTest::qWait(50);
            EXPECT_EQ(seen.firstWithCards, -1);
            runFor(100ms); // the scan ends
            EXPECT_TRUE(model.libraryReady());
            ASSERT_TRUE(QTest::qWaitFor([&] { return seen.firstWithCards > 0; }, 2000));
        }
        EXPECT_FALSE(seen.invitation);
        EXPECT_EQ(names(), std::vector<std::string> { "Work" });
        test::QmlHarness::quietRenderThreads();
        shell->closeAll();
        shell.reset();
        this->model.reset();
    }
}

TEST_F(ShellViewsTest, MainWindowShowsOnboardingThenLibrary)
{
    desk.setTrusted(false);
    auto& model = startShell();
    shell->prepareMainWindow(); // as the program does, with what the window shows first
    shell->prepareOnboarding();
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

// The main window's menu, from the toolbar's menu button: the window's commands with their
// shortcuts beside them in this system's key names; a command chosen from it is carried out.
TEST_F(ShellViewsTest, TheMainMenuListsTheWindowsCommandsWithTheirShortcuts)
{
    onboard();
    auto& model = startShell();
    shell->openMainWindow();
    QQuickWindow* window = shell->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(400); // the content fades in
    const auto centre
        = [](QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); };
    auto* button = findItem(*window, "mainMenuButton");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, centre(button));
    auto* menu = window->findChild<QObject*>("mainMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 2000));

    const struct {
        const char* name;
        const char* text;
        const char* keys;
    } entries[] = {
        { "mainMenuSave", "Save Current Desktop…", "Ctrl+S" },
        { "mainMenuImport", "Import Workspace…", "Ctrl+I" },
        { "mainMenuSettings", "Settings…", "Ctrl+," },
        { "mainMenuCheckForUpdates", "Check for Updates…", "" },
    };
    qreal previousY = -1;
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        auto* item = findItem(*window, entry.name);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isVisible());
        EXPECT_EQ(item->property("text").toString(), QString::fromUtf8(entry.text));
        auto* keys = findItem(*window, QString::fromUtf8(entry.name) + "Keys");
        ASSERT_NE(keys, nullptr);
        EXPECT_EQ(keys->isVisible(), *entry.keys != '\0');
        EXPECT_EQ(keys->property("text").toString(), QString::fromUtf8(entry.keys));
        // In reading order, inside the window.
        const QPointF at = item->mapToScene(QPointF(0, 0));
        EXPECT_GT(at.y(), previousY);
        previousY = at.y();
        EXPECT_TRUE(QRectF(0, 0, window->width(), window->height())
                        .contains(QRectF(at, QSizeF(item->width(), item->height()))));
    }
    // "Relaunch to Update" only once an update is ready.
    EXPECT_FALSE(findItem(*window, "mainMenuRelaunch")->isVisible());
    // A build without an update feed (the one scripts/run makes) says so beside "Check for
    // Updates…", which cannot be used.
    system.updater.setHasFeed(false);
    settle();
    EXPECT_EQ(findItem(*window, "mainMenuCheckForUpdatesKeys")->property("text").toString(), "No update feed");
    EXPECT_FALSE(findItem(*window, "mainMenuCheckForUpdates")->isEnabled());
    if (const QString folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR"); !folder.isEmpty())
        window->grabWindow().save(QDir(folder).filePath("main-menu.png"));

    QTest::mouseClick(window, Qt::LeftButton, {}, centre(findItem(*window, "mainMenuSettings")));
    EXPECT_TRUE(model.showingSettings());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 2000));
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

    // The next draft gets a review of its own.
    app::CaptureDraft* next = capture();
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    auto* review = sheet->findChild<QQuickItem*>("captureReviewView");
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->property("draft").value<QObject*>(), next);
}

// Toasts float at the bottom of the main window; a new one replaces the text in place.
TEST_F(ShellViewsTest, ToastShowsTheModelsText)
{
    onboard();
    auto& model = startShell();
    shell->openMainWindow();
    QQuickWindow* window = shell->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Made with the first toast (not for the window's first frame, which shows none), then kept.
    EXPECT_EQ(findItem(*window, "toast"), nullptr);

    model.show("Saved “Morning”");
    auto* toast = findItem(*window, "toast");
    ASSERT_NE(toast, nullptr);
    // It rises and fades in as every later one does; the fade-in ends when the animation does,
    // however loaded the machine is.
    EXPECT_LT(toast->opacity(), 1.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return toast->isVisible() && toast->opacity() == 1.0; }, 5000));
    const QPointF place = toast->mapToScene(QPointF(toast->width() / 2, toast->height()));
    EXPECT_NEAR(place.x(), window->width() / 2.0, 1);
    EXPECT_NEAR(place.y(), window->height() - 16, 1);

    model.show("Deleted “Morning”");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return findItem(*window, "toastView")->property("shown").toString() == "Deleted “Morning”"; }, 5000));

    runFor(2600ms);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toast->isVisible(); }, 5000));
    model.show("Saved “Evening”");
    EXPECT_EQ(findItem(*window, "toast"), toast);
    EXPECT_TRUE(QTest::qWaitFor([&] { return toast->isVisible() && toast->opacity() == 1.0; }, 5000));
}

// A toast is never wider than its window: a long name is cut in its middle, both ends on screen.
TEST_F(ShellViewsTest, ALongToastStaysInsideTheWindow)
{
    onboard();
    auto& model = startShell();
    shell->openMainWindow();
    QQuickWindow* window = shell->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QString name = QString("A workspace named at length ").repeated(7).left(200);
    model.show("Imported " + name);
    QTest::qWait(400);
    auto* toast = findItem(*window, "toast");
    auto* label = findItem(*window, "toastText");
    ASSERT_NE(toast, nullptr);
    ASSERT_NE(label, nullptr);
    const QRectF place = toast->mapRectToScene(QRectF(0, 0, toast->width(), toast->height()));
    EXPECT_GE(place.left(), 0);
    EXPECT_LE(place.right(), window->width());
    EXPECT_LE(label->width(), toast->width() - 24 + 0.5);
    EXPECT_TRUE(label->property("truncated").toBool());
    const QImage picture = window->grabWindow();
    if (const auto folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR"); !folder.isEmpty())
        picture.save(folder + "/toast-long.png");

    // A short one keeps its own width.
    model.show("Saved “Morning”");
    QTest::qWait(400);
    EXPECT_FALSE(label->property("truncated").toBool());
    EXPECT_LT(toast->width(), window->width() / 2.0);
}

// A main window closed and opened again comes back where it was (the first one is centred: see
// the placement's table).
TEST_F(ShellViewsTest, TheMainWindowComesBackWhereItWasClosed)
{
    onboard();
    startShell();
    shell->openMainWindow();
    QPointer<QQuickWindow> first = shell->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));

    first->setGeometry(QRect(120, 90, 900, 620));
    QTest::qWait(20);
    first->close();
    for (int i = 0; i < 50 && first; ++i)
        QTest::qWait(10);
    ASSERT_TRUE(first.isNull());
    shell->openMainWindow();
    QQuickWindow* second = shell->mainWindow();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
    EXPECT_EQ(second->geometry(), QRect(120, 90, 900, 620));
}

// The floating panels: the switcher centred and raised, taking the focus, toggled; the restore
// panel in the bottom-right corner, never taking the focus, replaced by the next run.
TEST_F(ShellViewsTest, PanelsFloatInTheirPlaces)
{
    onboard();
    auto& model = startShell();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();

    shell->preparePanels(); // as the program does once its library is in: asked for at once, they wait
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

// Typing in the switcher filters its rows and the panel grows or shrinks under its search field,
// which stays where the person is looking; the panel was centred again at every key, the field
// jumping down as the rows went.
TEST_F(ShellViewsTest, TheSwitchersSearchFieldStaysPutWhileItsRowsChange)
{
    onboard();
    for (const char* name : { "Morning", "Deep work", "Evening", "Reading" })
        saveWorkspace(name);
    auto& model = startShell();
    model.toggleSwitcher();
    QQuickWindow* switcher = shell->panel("switcher");
    ASSERT_NE(switcher, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(switcher));
    auto* search = findItem(*switcher, "switcherSearch");
    ASSERT_NE(search, nullptr);
    const auto fieldOnScreen = [&] { return search->mapToGlobal(QPointF(0, 0)).toPoint(); };
    const QPoint field = fieldOnScreen();
    const int height = switcher->height();

    QTest::keyClick(switcher, 'z');
    QTest::keyClick(switcher, 'z');
    EXPECT_TRUE(QTest::qWaitFor([&] { return switcher->height() < height; }, 2000)) << "no row went";
    EXPECT_EQ(fieldOnScreen(), field);
    QTest::keyClick(switcher, Qt::Key_Backspace);
    QTest::keyClick(switcher, Qt::Key_Backspace);
    EXPECT_TRUE(QTest::qWaitFor([&] { return switcher->height() == height; }, 2000));
    EXPECT_EQ(fieldOnScreen(), field);
    model.toggleSwitcher();
}

// Qt can report no active window for an instant while the switcher takes the focus (its own
// activation request, then a focus-out of the window before whose focus-in came late): the switcher
// stays open through a focus loss that is undone at once, and closes when another window keeps the
// focus.
TEST_F(ShellViewsTest, TheSwitcherClosesWhenAnotherWindowKeepsTheFocusNotAtAnInstantsLoss)
{
    onboard();
    saveWorkspace("Work");
    auto& model = startShell();
    QWindow other;
    other.resize(200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    model.toggleSwitcher();
    QQuickWindow* switcher = shell->panel("switcher");
    ASSERT_NE(switcher, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(switcher));

    // Away and back at once.
    other.requestActivate();
    QCoreApplication::processEvents();
    ASSERT_FALSE(switcher->isActive());
    switcher->requestActivate();
    QTest::qWait(400);
    EXPECT_TRUE(switcher->isVisible());
    EXPECT_TRUE(switcher->isActive());
    EXPECT_EQ(shell->panel("switcher"), switcher);
    QTest::keyClick(switcher, 'W');
    EXPECT_EQ(switcher->findChild<QObject*>("switcherState")->property("query").toString(), "W");

    // Away for good.
    other.requestActivate();
    KAVELO_ASSERT_EVENTUALLY(!switcher->isVisible(), 2000);
    EXPECT_EQ(shell->panel("switcher"), nullptr);
}

// The switcher's window is made once and kept, hidden, between openings: each opening shows it
// afresh (no query, the first row selected and in view, the field focused) with the rows the
// library has by then.
TEST_F(ShellViewsTest, TheSwitcherIsKeptBetweenOpeningsAndOpensAfresh)
{
    onboard();
    for (int i = 0; i < 30; ++i)
        saveWorkspace("Workspace " + std::to_string(i));
    auto& model = startShell();
    model.toggleSwitcher();
    QQuickWindow* first = shell->panel("switcher");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    auto* state = first->findChild<QObject*>("switcherState");
    QQuickItem* list = findItem(*first, "switcherList");
    ASSERT_TRUE(state && list);
    for (const char c : std::string("Workspace 2"))
        QTest::keyClick(first, c);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(first, Qt::Key_Down);
    EXPECT_EQ(state->property("count").toInt(), 11);
    EXPECT_EQ(state->property("index").toInt(), 10);
    EXPECT_GT(list->property("contentY").toDouble() - list->property("originY").toDouble(), 100);
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first->isVisible(); }, 2000));
    EXPECT_EQ(shell->panel("switcher"), nullptr);

    // A workspace saved while it is hidden is listed at the next opening, which starts afresh.
    saveWorkspace("Later");
    model.reload();
    QTest::qWait(500); // past the switcher's closing toggle
    model.toggleSwitcher();
    EXPECT_EQ(shell->panel("switcher"), first);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    EXPECT_EQ(state->property("query").toString(), "");
    EXPECT_EQ(state->property("count").toInt(), 31);
    EXPECT_EQ(state->property("index").toInt(), 0);
    EXPECT_EQ(list->property("contentY").toDouble() - list->property("originY").toDouble(), -6);
    auto* search = findItem(*first, "switcherSearch");
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->hasActiveFocus());
    QTest::keyClick(first, 'L');
    EXPECT_EQ(state->property("count").toInt(), 1);
    expectDrawn(*first, first->size());
}

// The switcher is drawn once, hidden, a moment after the library is in, so that the first press of
// its key only shows it; what changed while it was hidden (the appearance, the library) is what
// that first opening shows.
TEST_F(ShellViewsTest, TheSwitcherDrawnAheadShowsWhatChangedWhileHidden)
{
    onboard();
    saveWorkspace("Morning");
    auto& model = startShell();
    model.settings()->setAppearance("light");
    QQuickWindow* made = nullptr;
    QObject::connect(shell.get(), &ui::Shell::windowCreated, [&](QQuickWindow* window) { made = window; });
    shell->preparePanels();
    QTest::qWait(ui::Shell::switcherAheadDelayMs + 200);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->objectName(), "switcherPanel");
    EXPECT_FALSE(made->isVisible());
    EXPECT_EQ(shell->panel("switcher"), nullptr);
    // No cursor blinks in the hidden window: its timer would wake the program twice a second.
    QQuickItem* search = findItem(*made, "switcherSearch");
    ASSERT_NE(search, nullptr);
    EXPECT_FALSE(search->property("cursorVisible").toBool());

    model.settings()->setAppearance("dark");
    saveWorkspace("Evening");
    model.reload();
    model.toggleSwitcher();
    QQuickWindow* switcher = shell->panel("switcher");
    ASSERT_EQ(switcher, made);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(switcher));
    EXPECT_EQ(switcher->findChild<QObject*>("switcherState")->property("count").toInt(), 2);
    // What the screen has of the window after its first frame, not a frame drawn for the grab:
    // the view's surface and its rows in the dark appearance, nothing left of the light one.
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(switcher->winId()).toImage();
    ASSERT_FALSE(test::QmlHarness::isBlank(shown));
    const int margin = qRound(switcher->property("margin").toReal());
    for (const QPoint at : { QPoint(margin + 240, margin + 8), QPoint(margin + 470, switcher->height() / 2),
             QPoint(margin + 200, switcher->height() - margin - 4) }) {
        EXPECT_LT(shown.pixelColor(at).lightness(), 100) << at.x() << "," << at.y();
    }
    if (const QString folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR"); !folder.isEmpty())
        shown.save(QDir(folder).filePath("switcherPanel-drawn-ahead.png"));

    // Shown, the field has the focus and its cursor; hidden again, neither.
    EXPECT_TRUE(search->hasActiveFocus());
    EXPECT_TRUE(search->property("cursorVisible").toBool());
    QTest::keyClick(switcher, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !switcher->isVisible(); }, 2000));
    EXPECT_FALSE(search->property("cursorVisible").toBool());
}
// Each opening puts the switcher centred and raised for the rows it opens with, wherever it was
// the last time: drawn ahead before the library grew, or last shown with a query that left fewer
// rows, it was placed for the height it had then and opened lower on the screen, by half the rows
// since added (its height settles only in its first frame, and it keeps its top edge then).
TEST_F(ShellViewsTest, TheSwitcherOpensCentredForTheRowsItShows)
{
    onboard();
    saveWorkspace("Morning");
    auto& model = startShell();
    shell->preparePanels();
    QTest::qWait(ui::Shell::switcherAheadDelayMs + 200);
    for (const char* name : { "Deep work", "Evening", "Reading" })
        saveWorkspace(name);
    model.reload();

    QQuickWindow* switcher = nullptr;
    // Where the centred rule puts a panel of the switcher's size on its screen, and where it is.
    const auto placed = [&] {
        const QRect available = switcher->screen()->availableGeometry();
        const qreal m = switcher->property("margin").toReal();
        const auto origin = ui::panelOrigin(ui::PanelAnchor::Center,
            Rect(available.x(), available.y(), available.width(), available.height()),
            Size { switcher->width() - 2 * m, switcher->height() - 2 * m });
        return qRound(origin->y - m);
    };
    const auto open = [&] {
        model.toggleSwitcher();
        switcher = shell->panel("switcher");
        ASSERT_NE(switcher, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(switcher));
        QTest::qWait(50); // its first frame, which lays out what changed while it was hidden
    };
    open();
    EXPECT_EQ(switcher->findChild<QObject*>("switcherState")->property("count").toInt(), 4);
    EXPECT_EQ(switcher->y(), placed());
    const int top = switcher->y();

    // Closed with a query that left one row, it opens again with all four, where it was.
    QTest::keyClick(switcher, 'R');
    QTest::keyClick(switcher, 'e');
    QTest::keyClick(switcher, 'a');
    EXPECT_EQ(switcher->findChild<QObject*>("switcherState")->property("count").toInt(), 1);
    QTest::keyClick(switcher, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !switcher->isVisible(); }, 2000));
    QTest::qWait(500); // past the switcher's closing toggle
    open();
    EXPECT_EQ(switcher->y(), top);
    EXPECT_EQ(switcher->y(), placed());
    model.toggleSwitcher();
}

// A press of the global key before the switcher's drawing ahead makes and shows the switcher; the
// drawing ahead, when its moment comes, leaves that window alone, shown or closed again (under the
// threaded render loop, Qt 6.4's software renderer crashes drawing a window hidden after a frame).
TEST_F(ShellViewsTest, TheSwitcherOpenedBeforeItsDrawingAheadIsNotDrawnAgain)
{
    onboard();
    auto& model = startShell();
    shell->preparePanels();
    model.toggleSwitcher();
    QQuickWindow* switcher = shell->panel("switcher");
    ASSERT_NE(switcher, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(switcher));
    QTest::keyClick(switcher, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !switcher->isVisible(); }, 2000));
    std::atomic<int> frames = 0;
    QObject::connect(
        switcher, &QQuickWindow::beforeRendering, switcher, [&frames] { ++frames; }, Qt::DirectConnection);
    QTest::qWait(ui::Shell::switcherAheadDelayMs + 200);
    EXPECT_EQ(frames, 0);
    EXPECT_FALSE(switcher->isVisible());
}

// The floating panels on a screen with and without a compositor: rounded in a transparent margin
// with a shadow, or opaque and square to the window's edge (a transparent corner would show black).
TEST_F(ShellViewsTest, PanelsAreOpaqueAndSquareWithoutACompositor)
{
    onboard();
    auto& model = startShell();
    app::RestoreRun* run = restore();
    ASSERT_NE(run, nullptr);
    // Each panel opened alone (the switcher closes when another window takes the focus).
    const std::function<QQuickWindow*()> opens[] = {
        [&] {
            model.toggleSwitcher();
            return shell->panel("switcher");
        },
        [&] {
            shell->toggleMenuBarWindow(QRect(1200, 0, 24, 24));
            return shell->menuBarWindow();
        },
        [&] {
            shell->showRestorePanel(*run, [] {});
            return shell->panel("restore");
        },
    };
    for (const bool compositing : { true, false }) {
        SCOPED_TRACE(compositing ? "compositing" : "no compositor");
        shell->setCompositingCheck([compositing] { return compositing; });
        for (const auto& open : opens) {
            QQuickWindow* window = open();
            ASSERT_NE(window, nullptr);
            SCOPED_TRACE(window->objectName().toStdString());
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            EXPECT_EQ(window->property("margin").toReal(), compositing ? 12 : 0);
            EXPECT_EQ(window->color().alpha(), compositing ? 0 : 255);
            // Without a compositor the corners are the panel's own light surface and edge, not
            // the black of a transparent pixel.
            const QImage image = window->grabWindow();
            const int last = image.width() - 1;
            const int bottom = image.height() - 1;
            for (const QPoint corner : { QPoint(0, 0), QPoint(last, 0), QPoint(0, bottom), QPoint(last, bottom) }) {
                if (!compositing) {
                    EXPECT_GT(image.pixelColor(corner).lightness(), 160) << corner.x() << "," << corner.y();
                }
            }
            if (const QString folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR"); !folder.isEmpty())
                image.save(
                    QDir(folder).filePath(window->objectName() + (compositing ? "-composited.png" : "-opaque.png")));
            window->close();
            QTest::qWait(500); // past the switcher's closing toggle
        }
    }
}

// The menu-bar window closes on Escape and once one of its rows has done what it offers.
TEST_F(ShellViewsTest, TheMenuBarWindowClosesOnEscapeAndAfterAnAction)
{
    onboard();
    auto& model = startShell();
    const auto open = [&] {
        shell->toggleMenuBarWindow(QRect(1200, 0, 24, 24));
        QQuickWindow* window = shell->menuBarWindow();
        EXPECT_TRUE(window && QTest::qWaitForWindowActive(window));
        return window;
    };
    QQuickWindow* window = open();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 2000));
    // The next opening deletes this window at once.
    test::QmlHarness::quietRenderThreads();

    window = open();
    ASSERT_NE(window, nullptr);
    auto* settings = findItem(*window, "menuBarSettings");
    ASSERT_NE(settings, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {},
        settings->mapToScene(QPointF(settings->width() / 2, settings->height() / 2)).toPoint());
    EXPECT_TRUE(model.showingSettings());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 2000));
}

// Every opening of the menu-bar window starts as the first did, whether it opens again at once or
// after it was closed a while (time enough for the program to ready the next one): the shelf from
// its top, with the workspace saved meanwhile first; the live card read again, showing what was
// started meanwhile; drawn as the screen composites at the opening; active, next to the icon.
TEST_F(ShellViewsTest, EachMenuBarWindowOpeningStartsAfresh)
{
    onboard();
    for (int i = 0; i < 30; ++i)
        saveWorkspace("Workspace " + std::to_string(i));
    auto& model = startShell();
    shell->preparePanels();
    settle();
    const QRect icon(1200, 0, 24, 24);
    QString summaryBefore;
    int round = 0;
    for (const int closedMs : { 1500, 0, 1500, 0 }) {
        SCOPED_TRACE(round);
        const std::string saved = "Saved meanwhile " + std::to_string(round);
        QTest::qWait(closedMs);
        saveWorkspace(saved);
        model.reload();
        runningApplication("com.example.App" + std::to_string(round), "App " + std::to_string(round));
        const bool compositing = round % 2 == 0;
        shell->setCompositingCheck([compositing] { return compositing; });
        settle();
        ++round;

        shell->toggleMenuBarWindow(icon);
        QQuickWindow* window = shell->menuBarWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_EQ(window->property("margin").toReal(), compositing ? 12 : 0);
        EXPECT_EQ(window->color().alpha(), compositing ? 0 : 255);
        EXPECT_EQ(window->position(),
            ui::menuBarWindowOrigin(
                icon, QCursor::pos(), window->size(), QGuiApplication::primaryScreen()->availableGeometry()));
        auto* shelf = findItem(*window, "menuBarShelf");
        ASSERT_NE(shelf, nullptr);
        EXPECT_TRUE(shelf->property("atYBeginning").toBool());
        // The list's first workspace (once the library has settled after the first round: the
        // one saved meanwhile).
        const QString listed = model.workspaces()->at(0).name();
        if (round > 1) {
            EXPECT_EQ(listed.toStdString(), saved);
        }
        QString firstRow;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto* first = test::QmlHarness::findIn(window, "shelfRow0");
                auto* button = first ? test::QmlHarness::findIn(first, "shelfRowButton") : nullptr;
                firstRow = button ? button->property("text").toString() : QString();
                return firstRow == listed;
            },
            2000))
            << firstRow.toStdString() << " / " << listed.toStdString();
        // The live card is read once the window has the focus and has drawn, and shows the
        // application started meanwhile.
        auto* summary = findItem(*window, "nowSummary");
        ASSERT_NE(summary, nullptr);
        const auto read = [&] {
            const QString text = summary->property("text").toString();
            return !text.isEmpty() && text != summaryBefore && text != QStringLiteral("Looking…");
        };
        for (int i = 0; i < 20 && !read(); ++i) {
            QTest::qWait(50);
            runFor(2s);
        }
        ASSERT_TRUE(read()) << summary->property("text").toString().toStdString();
        summaryBefore = summary->property("text").toString();

        // Scrolled down before it closes: the next opening is at the top again all the same.
        shelf->setProperty("contentY", shelf->property("contentY").toReal() + 200);
        QTest::qWait(10);
        EXPECT_FALSE(shelf->property("atYBeginning").toBool());
        QTest::keyClick(window, Qt::Key_Escape);
        // The shell lets a closed window go a moment after it hides, as it readies the next one:
        // on a slow run, within the wait.
        const QPointer<QQuickWindow> closing = window;
        ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull() || !closing->isVisible(); }, 2000));
        test::QmlHarness::quietRenderThreads();
    }
}

// Every restore's panel starts as a panel made for its run does, whether it opens a while after the
// last closed (time enough for the program to ready the next one, hidden) or at once: its run, its
// workspace's name and applications and only its run's rows, Cancel while it runs and Done once it
// has ended, the header at its height from the first frame (not growing from the texts it had
// without a run), drawn as the screen composites at the opening.
TEST_F(ShellViewsTest, EachRestorePanelOpeningStartsAfresh)
{
    onboard();
    const auto saveWith = [&](const std::string& name, const std::vector<std::string>& applications) {
        WorkspaceSnapshot snapshot;
        for (const auto& application : applications)
            snapshot.applications.emplace_back(
                "com.example." + application, application, std::nullopt, std::vector<WindowSnapshot> {}, std::nullopt);
        saveWorkspace(name, snapshot);
    };
    // Installed, not running: each launches a second after it is asked to.
    for (const char* application : { "Alpha", "Beta", "Gamma" })
        desk.launchServices().install(
            { .bundleIdentifier = std::string("com.example.") + application, .name = application, .launchTime = 1s });
    saveWith("Morning", { "Alpha", "Beta" });
    const std::string evening = "Evening with a name long enough to take the title onto a second line of the panel";
    saveWith(evening, { "Gamma" });
    auto& model = startShell();
    shell->preparePanels();
    settle();
    int made = 0;
    QObject::connect(shell.get(), &ui::Shell::windowCreated, [&](QQuickWindow* window) {
        if (window->objectName() == QLatin1String("restorePanel"))
            ++made;
    });
    int round = 0;
    for (const int closedMs : { 2000, 0, 1000, 0 }) {
        SCOPED_TRACE(round);
        QTest::qWait(closedMs);
        const bool morning = round % 2 == 1;
        const bool compositing = round % 2 == 0;
        shell->setCompositingCheck([compositing] { return compositing; });
        ++round;
        const app::WorkspaceRef workspace = listed(morning ? "Morning" : evening);
        ASSERT_TRUE(workspace.valid());
        const int madeBefore = made;
        model.restore(workspace);
        finishWrites();
        settle();
        app::RestoreRun* run = model.restoreRun();
        ASSERT_NE(run, nullptr);
        QQuickWindow* panel = shell->panel("restore");
        ASSERT_NE(panel, nullptr);
        // Made ahead when it had the time, at the restore otherwise.
        EXPECT_EQ(made - madeBefore, closedMs > 0 ? 0 : 1);
        EXPECT_EQ(panel->property("run").value<app::RestoreRun*>(), run);
        EXPECT_EQ(panel->property("margin").toReal(), compositing ? 12 : 0);
        EXPECT_EQ(panel->color().alpha(), compositing ? 0 : 255);
        auto* header = findItem(*panel, "restoreHeader");
        auto* title = findItem(*panel, "restoreTitle");
        auto* fading = findItem(*panel, "restoreTitleFading");
        ASSERT_TRUE(header && title && fading);
        // The header's height as the first frame lays it out.
        std::optional<qreal> headerHeight;
        const auto firstFrame = QObject::connect(panel, &QQuickWindow::afterAnimating, header, [&] {
            if (!headerHeight && panel->isVisible())
                headerHeight = header->height();
        });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        ASSERT_TRUE(QTest::qWaitFor([&] { return headerHeight.has_value(); }, 2000));
        QObject::disconnect(firstFrame);
        EXPECT_TRUE(title->property("text").toString().contains(workspace.name()))
            << title->property("text").toString().toStdString();
        EXPECT_TRUE(fading->property("text").toString().isEmpty());
        EXPECT_TRUE(findItem(*panel, "restoreCancel")->isVisible());
        EXPECT_FALSE(findItem(*panel, "restoreDone")->isVisible());
        for (const char* application : { "Alpha", "Beta", "Gamma" }) {
            const bool its = morning == (std::string(application) != "Gamma");
            EXPECT_EQ(
                test::QmlHarness::findIn(panel, QStringLiteral("stripIcon_com.example.") + application) != nullptr, its)
                << application;
        }
        QTest::qWait(400);
        // Nothing grew into place: the title's lines were there in the first frame.
        EXPECT_EQ(header->height(), *headerHeight);

        runUntilReported(*run);
        QTest::qWait(50);
        EXPECT_TRUE(findItem(*panel, "restoreDone")->isVisible());
        auto* items = findItem(*panel, "restoreItems");
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(items->property("count").toInt(), run->items()->count());
        EXPECT_GT(run->items()->count(), 0);
        for (int row = 0; row < run->items()->count(); ++row) {
            auto* item = test::QmlHarness::findIn(panel, QStringLiteral("restoreItem_%1").arg(row));
            auto* text = item ? test::QmlHarness::findIn(item, "itemText") : nullptr;
            ASSERT_NE(text, nullptr) << row;
            const QString shown = text->property("text").toString();
            EXPECT_EQ(morning, shown.contains("Alpha") || shown.contains("Beta")) << shown.toStdString();
        }
        expectDrawn(*panel, panel->size());
        shell->closeRestorePanel();
        // The ended run shown again (as a panel made ahead): its rows are there, none arriving.
        if (closedMs == 0) {
            QTest::qWait(1000);
            shell->showRestorePanel(*run, [] {});
            QQuickWindow* again = shell->panel("restore");
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(made - madeBefore, 2); // the one made ahead meanwhile
            ASSERT_TRUE(QTest::qWaitForWindowExposed(again));
            for (int row = 0; row < run->items()->count(); ++row) {
                auto* item = test::QmlHarness::findIn(again, QStringLiteral("restoreItem_%1").arg(row));
                ASSERT_NE(item, nullptr) << row;
                EXPECT_EQ(item->opacity(), 1) << row;
            }
            shell->closeRestorePanel();
        }
        for (const char* application : { "Alpha", "Beta", "Gamma" }) {
            if (const auto* running = desk.applicationWithBundleIdentifier(std::string("com.example.") + application))
                desk.quitApplication(running->pid);
        }
        QTest::qWait(10);
        test::QmlHarness::quietRenderThreads();
    }
}

// The menu-bar window opened from a tray icon at the bottom of the screen hangs above it; when its
// view grows taller once shown (the live card's counts on a second line) it is placed again: still
// above the icon, its right edge at the icon's, inside the available area.
TEST_F(ShellViewsTest, TheMenuBarWindowKeepsAboveABottomIconAsItsViewGrows)
{
    onboard();
    startShell();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect icon(available.right() - 40, available.bottom() - 23, 24, 24);
    shell->toggleMenuBarWindow(icon);
    QQuickWindow* window = shell->menuBarWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* view = findItem(*window, "menuBarView");
    ASSERT_NE(view, nullptr);
    const auto expectNextToTheIcon = [&] {
        const QRect frame = window->geometry();
        EXPECT_EQ(frame.bottom() + 1 + 4, icon.top()) << frame.y() << " height " << frame.height();
        EXPECT_EQ(frame.right(), icon.right());
        EXPECT_TRUE(available.contains(frame)) << frame.x() << "," << frame.y();
    };
    expectNextToTheIcon();

    const int before = window->height();
    view->setImplicitHeight(view->implicitHeight() + 60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->height() == before + 60; }, 2000));
    QTest::qWait(10);
    expectNextToTheIcon();

    // Taller than the screen can hold above the icon: inside the available area, from its top.
    view->setImplicitHeight(available.height() - icon.height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->height() > available.height() - icon.height(); }, 2000));
    QTest::qWait(10);
    EXPECT_EQ(window->y(), available.top());
    EXPECT_TRUE(available.contains(window->geometry())) << window->x() << "," << window->y();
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

// The export and import dialogs open in the last folder a file was chosen in while it exists, else
// in the documents folder, else at home; never where the program was started.
TEST(FileDialogFolder, LastUsedThenDocumentsThenHome)
{
    TemporaryFolder root;
    const QString last = QString::fromStdString((root.path() / "last").string());
    const QString documents = QString::fromStdString((root.path() / "Documents").string());
    const QString home = QString::fromStdString(root.path().string());
    const QString gone = QString::fromStdString((root.path() / "gone").string());
    QDir().mkpath(last);
    QDir().mkpath(documents);
    const struct {
        const char* what;
        QString last, documents, expected;
    } cases[] = {
        { "the last folder used", last, documents, last },
        { "none used yet", QString(), documents, documents },
        { "the last one removed since", gone, documents, documents },
        { "no documents folder", QString(), gone, home },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::fileDialogFolder(c.last, c.documents, home), c.expected) << c.what;
}

TEST_F(ShellViewsTest, TheExportDialogOpensInTheDocumentsFolderThenInTheLastOneUsed)
{
    onboard();
    saveWorkspace("Morning");
    auto& model = startShell();
    model.reload();
    TemporaryFolder chosen;
    const QString target = QString::fromStdString((chosen.path() / "morning.kavelo.json").string());
    // Answers the next export dialog: notes the folder it opened in, then picks `file` (or
    // cancels without one).
    QString openedIn;
    const auto answer = [&](const QString& file) {
        QTimer::singleShot(0, [&openedIn, file] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), "exportDialog");
            openedIn = dialog->directory().absolutePath();
            if (file.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(file);
                static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it
            }
        });
    };

    answer(target);
    model.exportWorkspace(listed("Morning"));
    EXPECT_EQ(openedIn,
        QDir(ui::fileDialogFolder(
                 {}, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath()))
            .absolutePath());
    EXPECT_NE(openedIn, QDir::currentPath());
    runFor(1s);
    EXPECT_TRUE(QFileInfo::exists(target));

    answer({});
    model.exportWorkspace(listed("Morning"));
    EXPECT_EQ(openedIn, QString::fromStdString(chosen.path().string()));
}

// A name typed in the export dialog without an ending of its own is written as a workspace file
// ("Evening.kavelo.json"), which the import dialog lists; it was written as "Evening", a file the
// import dialog never shows. A name the person gave an ending keeps it.
TEST_F(ShellViewsTest, AnExportNamedWithoutAnEndingIsAWorkspaceFileTheImportDialogLists)
{
    onboard();
    saveWorkspace("Morning");
    auto& model = startShell();
    model.reload();
    TemporaryFolder chosen;
    const QString folder = QString::fromStdString(chosen.path().string());
    // Types `name` into the next file dialog's name field, as a person does, and presses Return;
    // or, with no name, notes what the dialog lists and cancels it.
    QStringList listedNames;
    const auto answer = [&](const QString& name) {
        QTimer::singleShot(0, [&listedNames, folder, name] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->setDirectory(folder);
            auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(field, nullptr);
            if (name.isEmpty()) {
                // "JSON files (*.json)": the patterns between the brackets.
                const QString filter = dialog->selectedNameFilter();
                const qsizetype open = filter.indexOf('(');
                QDir shown(folder);
                shown.setNameFilters(filter.mid(open + 1, filter.indexOf(')') - open - 1).split(' '));
                listedNames = shown.entryList(QDir::Files);
                dialog->reject();
                return;
            }
            field->selectAll();
            QTest::keyClicks(field, name);
            QTest::keyClick(field, Qt::Key_Return);
        });
    };

    for (const auto& [typed, written] :
        { std::pair { "Evening", "Evening.kavelo.json" }, std::pair { "Night.json", "Night.json" } }) {
        answer(typed);
        model.exportWorkspace(listed("Morning"));
        runFor(1s);
        EXPECT_TRUE(QFileInfo::exists(folder + "/" + written)) << typed;
        EXPECT_FALSE(QFileInfo::exists(folder + "/Evening")) << typed;
    }
    answer({});
    model.importWorkspace();
    listedNames.sort();
    EXPECT_EQ(listedNames.join(", ").toStdString(), "Evening.kavelo.json, Night.json");
}

// "Show Files" on a computer where no file manager opens the folder says so at the bottom of the
// window, with the folder's path; the click did nothing and said nothing.
TEST_F(ShellViewsTest, ShowFilesWithoutAFileManagerSaysSoWithTheFolder)
{
    onboard();
    saveWorkspace("Fine");
    {
        std::ofstream broken(data.path() / "workspaces" / "Broken.json");
        broken << "{ not json";
    }
    auto& model = startShell();
    model.reload();
    system.desktop.setNoFileViewer();
    shell->openMainWindow();
    QQuickWindow* window = shell->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QQuickItem* showFiles = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            showFiles = findItem(*window, "showFilesButton");
            return showFiles && showFiles->isVisible() && showFiles->opacity() == 1.0;
        },
        5000));
    QTest::mouseClick(window, Qt::LeftButton, {},
        showFiles->mapToScene(QPointF(showFiles->width() / 2, showFiles->height() / 2)).toPoint());
    const QString said = QStringLiteral("Couldn't show files: no file manager opened ")
        + QString::fromStdString(model.workspaceFolder().string());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            auto* toasts = findItem(*window, "toastView");
            return toasts && toasts->property("shown").toString() == said;
        },
        5000))
        << model.toast().toStdString();
    EXPECT_TRUE(system.desktop.revealed().empty());
}

// The tray glyph is drawn for the panel's look, again whenever it changes: light on a dark panel,
// dark on a light one.
TEST_F(ShellViewsTest, TheTrayGlyphFollowsThePanelsLook)
{
    ui::registerShellModules();
    QQmlEngine engine;
    ui::prepareShellEngine(engine, nullptr);
    // The mean lightness of the glyph's drawn pixels.
    const auto lightness = [](const QIcon& icon) {
        const QImage image = icon.pixmap(QSize(22, 22)).toImage();
        long sum = 0;
        long count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() > 128) {
                    sum += pixel.lightness();
                    ++count;
                }
            }
        }
        return count > 0 ? int(sum / count) : -1;
    };
    ui::TrayIcon tray([&engine](bool dark) { return ui::menuBarGlyph(engine, dark); }, false);
    EXPECT_LT(lightness(tray.icon()), 80);
    tray.setDarkPanel(true);
    EXPECT_GT(lightness(tray.icon()), 180);
    tray.setDarkPanel(false);
    EXPECT_LT(lightness(tray.icon()), 80);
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
