// Kavelo: the program. Starts on a simulated desktop (the shipped demo unless --scene names
// another), with the program's own facilities of this computer, and wires the model to its
// windows, tray icon and single-instance socket. This is the only place that wires them together.
#include "app/AppModel.h"
#include "async/QtExecutor.h"
#include "base/Error.h"
#include "engine/adapters/AppleScript.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxSystemServices.h"
#include "platform/linux/PortalAppearance.h"
#include "platform/linux/X11WindowSystem.h"
#include "platform/sim/Scene.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimScriptHost.h"
#include "platform/sim/view/SimDesktopWindow.h"
#include "ui/shell/DockPresence.h"
#include "ui/shell/Shell.h"
#include "ui/shell/ShellModules.h"
#include "ui/shell/SingleInstance.h"
#include "ui/shell/TrayIcon.h"

#include "Launch.h"
#include "RenderLoop.h"
#include "UpdateAnswerDialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace kavelo;

constexpr const char* usage = R"(Usage: kavelo [--scene FILE] [--show-desktop]
       kavelo --screenshot FILE

Saves what is open on the desktop as named workspaces and brings them back later. The desktop it
manages is a simulated one, described by a scene file.

  --scene FILE       the simulated desktop to start on (default: the demo desktop)
  --show-desktop     also open the simulated desktop's own window
  --screenshot FILE  save a picture of the whole screen (PNG) and leave; to look at a program
                     running on a display without a monitor (scripts/run --headless)
  --help             show this text

A second start opens the running program's main window. The data lives in
$XDG_DATA_HOME/Kavelo (KAVELO_DATA_DIR names another folder).
)";

struct Options {
    std::string scene = KAVELO_DEMO_SCENE;
    std::string screenshot;
    bool showDesktop = false;
    bool help = false;
    std::string error;
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--show-desktop") {
            options.showDesktop = true;
        } else if (argument == "--scene") {
            if (i + 1 >= argc) {
                options.error = "--scene needs a file";
                break;
            }
            options.scene = argv[++i];
        } else if (argument == "--screenshot") {
            if (i + 1 >= argc) {
                options.error = "--screenshot needs a file";
                break;
            }
            options.screenshot = argv[++i];
        } else if (argument.rfind("--scene=", 0) == 0) {
            options.scene = argument.substr(8);
        } else {
            options.error = "unknown argument " + argument;
            break;
        }
    }
    return options;
}

std::filesystem::path dataFolder()
{
    const QString chosen = qEnvironmentVariable("KAVELO_DATA_DIR");
    if (!chosen.isEmpty())
        return std::filesystem::path(chosen.toStdString());
    QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (location.isEmpty())
        location = QDir::homePath() + QStringLiteral("/.local/share");
    return std::filesystem::path(location.toStdString()) / "Kavelo";
}

// The resident memory now and its peak so far, in kB.
struct Resident {
    long now = 0;
    long peak = 0;
};

Resident residentKilobytes()
{
    Resident out;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return out;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            out.now = line.mid(6).trimmed().split(' ').constFirst().toLong();
        else if (line.startsWith("VmHWM:"))
            out.peak = line.mid(6).trimmed().split(' ').constFirst().toLong();
    }
    return out;
}

// With KAVELO_FIRST_FRAME set (the start-up benchmark), prints when the main window has drawn its
// first frame, when the library is in, and when the main window has drawn the first frame that
// shows what the person came for (the library's cards, the empty library's invitation, or the
// onboarding on a first start): the real-time clock in nanoseconds, to compare with the moment
// the process was started, with the resident memory then and its peak so far, and the process's
// CPU time so far. Quits after the last of the three.
struct StartReport {
    bool framed = false;
    bool libraryIn = false;
    // Set on the thread that renders the main window.
    std::atomic<bool> contentInFrame = false;
    std::atomic<bool> contentShown = false;

    void quitWhenDone() const
    {
        if (framed && libraryIn && contentShown)
            QCoreApplication::exit(0);
    }
};

void printMoment(const char* what, const QElapsedTimer& started)
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    timespec cpu {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const Resident resident = residentKilobytes();
    std::printf("%s %lld resident-kB %ld main-ms %lld peak-kB %ld cpu-ms %lld\n", what,
        static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, resident.now,
        static_cast<long long>(started.elapsed()), resident.peak,
        static_cast<long long>(cpu.tv_sec) * 1000LL + cpu.tv_nsec / 1000000);
    std::fflush(stdout);
}

// Whether the items under `item` show a workspace card, the empty library's invitation or the
// onboarding.
bool showsContent(const QQuickItem* item)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return false;
    const QString name = item->objectName();
    if ((name == QLatin1String("workspaceCard") || name == QLatin1String("emptyLibrary")
            || name == QLatin1String("onboardingView"))
        && item->width() > 0 && item->height() > 0)
        return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), [](const QQuickItem* child) { return showsContent(child); });
}

void reportFirstFrame(ui::Shell& shell, const QElapsedTimer& started, StartReport& report)
{
    if (qEnvironmentVariableIsEmpty("KAVELO_FIRST_FRAME"))
        return;
    QObject::connect(&shell, &ui::Shell::windowCreated, &shell, [&started, &report](QQuickWindow* window) {
        if (window->objectName() != QLatin1String("main"))
            return;
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [&started, &report] {
                printMoment("first-frame-ns", started);
                report.framed = true;
                report.quitWhenDone();
            },
            Qt::SingleShotConnection);
        // The items are looked at while the frame takes its state from them (the main thread
        // waits meanwhile), and the moment is taken when that frame is out, on the thread that
        // rendered it.
        QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, window,
            [window, &report] {
                if (!report.contentShown && showsContent(window->contentItem()))
                    report.contentInFrame = true;
            },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [&started, &report] {
                if (!report.contentInFrame || report.contentShown.exchange(true))
                    return;
                printMoment("content-ns", started);
                QMetaObject::invokeMethod(
                    qApp, [&report] { report.quitWhenDone(); }, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    });
}

void reportLibrary(app::AppModel& model, const QElapsedTimer& started, StartReport& report)
{
    if (qEnvironmentVariableIsEmpty("KAVELO_FIRST_FRAME"))
        return;
    const auto in = [&model, &started, &report] {
        if (!model.libraryReady() || report.libraryIn)
            return;
        printMoment("library-ns", started);
        report.libraryIn = true;
        report.quitWhenDone();
    };
    QObject::connect(&model, &app::AppModel::libraryReadyChanged, &model, in);
    in();
}

// Runs `then` once the main window's first frame is out, at most a second from now should it never
// come, or at once (from the event loop) when no main window is open: for what that frame does
// not need.
void afterMainWindowsFirstFrame(ui::Shell& shell, std::function<void()> then)
{
    auto pending = std::make_shared<std::function<void()>>(std::move(then));
    const auto run = [pending] {
        if (auto once = std::exchange(*pending, nullptr))
            once();
    };
    QQuickWindow* window = shell.mainWindow();
    if (window)
        QObject::connect(window, &QQuickWindow::frameSwapped, &shell, run,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(window ? 1000 : 0, &shell, run);
}

// With KAVELO_SCREENSHOT_DIR set (scripts/screenshots), saves a picture of the main window into
// that folder once it has settled, and quits.
void saveScreenshots(ui::Shell& shell)
{
    const QString folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QObject::connect(&shell, &ui::Shell::windowCreated, &shell, [folder](QQuickWindow* window) {
        if (window->objectName() != QLatin1String("main"))
            return;
        QTimer::singleShot(2000, window, [folder, window] {
            QDir().mkpath(folder);
            const QString file = QDir(folder).filePath(QStringLiteral("main-window.png"));
            const bool saved = window->grabWindow().save(file);
            std::cout << (saved ? "saved " : "could not save ") << file.toStdString() << '\n';
            QCoreApplication::exit(saved ? 0 : 1);
        });
    });
}

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer started;
    started.start();
    // Started by the command `kavelo`: what this program starts gets the person's own allocator
    // settings, not this program's.
    launch::restoreEnvironment();
    const Options options = parse(argc, argv);
    if (options.help) {
        std::cout << usage;
        return 0;
    }
    if (!options.error.empty()) {
        std::cerr << "kavelo: " << options.error << "\n\n" << usage;
        return 2;
    }
    if (!platform::linuxos::X11WindowSystem::displayAvailable()) {
        std::cerr << "kavelo: needs a graphical display, and none was found"
                  << (qEnvironmentVariableIsEmpty("DISPLAY") ? " (DISPLAY is not set)"
                                                             : " (the X server does not answer)")
                  << ".\nWithout one, start it in a private session with a window manager and a tray:"
                     " scripts/run --headless\n";
        return 1;
    }

    // Before the first Qt Quick window, whose making starts the render loop.
    const bool renderLoopReplaced = rendering::chooseRenderLoop();
    QApplication application(argc, argv);
    rendering::keepRenderLoop(renderLoopReplaced);
    QApplication::setOrganizationName(QStringLiteral("Kavelo"));
    QApplication::setApplicationName(QStringLiteral("Kavelo"));
    QApplication::setApplicationVersion(QStringLiteral(KAVELO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kavelo"));
    // The program lives in the tray: closing its last window never quits it.
    QApplication::setQuitOnLastWindowClosed(false);

    if (!options.screenshot.empty()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QString file = QString::fromStdString(options.screenshot);
        if (!screen || !screen->grabWindow(0).save(file, "PNG")) {
            std::cerr << "kavelo: could not save a picture of the screen to " << options.screenshot << '\n';
            return 1;
        }
        std::cout << "saved " << options.screenshot << '\n';
        return 0;
    }

    ui::SingleInstance instance;
    switch (instance.tellRunning()) {
    case ui::SingleInstance::Reply::answered:
        return 0;
    case ui::SingleInstance::Reply::noAnswer:
        std::cerr << "kavelo: another program holds " << instance.name().toStdString()
                  << " but did not answer; a Kavelo that is already running may be stuck. End it"
                     " (or remove that socket if nothing uses it) and start again.\n";
        return 1;
    case ui::SingleInstance::Reply::nobody:
        break;
    }
    if (!instance.listen())
        std::cerr << "kavelo: a second start will not find this one: " << instance.errorString().toStdString() << '\n';

    // While the program starts, threads of their own read the font database (fontconfig's
    // configuration and caches) and the main window's QML, which the window would otherwise wait
    // for when it is made.
    const std::jthread fontDatabase([] { (void)QFontDatabase::families(); });

    // The desktop being managed. The script host answers the integrations' scripts: it installs
    // itself on the desktop.
    sim::SimDesktop desktop;
    sim::SimScriptHost scripts(desktop);
    platform::ScopedPlatform platform(desktop);

    // The views. The main window's QML is read on the engine's loader thread from here on, which
    // the window waits for when it is made: everything the program does until then (the scene,
    // its own facilities, the model) happens meanwhile.
    QQmlApplicationEngine engine;
    ui::prepareShellEngine(engine, &desktop.launching());
    ui::DockPresence dock;
    ui::Shell shell(engine, dock);
    shell.prepareMainWindow();

    try {
        sim::Scene::loadFile(scripts, options.scene);
    } catch (const Error& error) {
        std::cerr << "kavelo: the scene " << options.scene << " cannot be used: " << error.description() << '\n';
        return 1;
    }

    // The program's own facilities and the model.
    async::QtExecutor executor;
    platform::linuxos::LinuxSystemServices system;
    system.updater().setAnswerPresenter(
        [](const platform::linuxos::UpdateAnswer& answer) { showUpdateAnswer(answer); });
    auto& appearance = system.appearance();
    const auto followDesktop = [&shell, &appearance] {
        shell.setSystemDark(appearance.prefersDark());
        shell.setReduceMotion(appearance.reduceMotion());
    };
    followDesktop();
    QObject::connect(&appearance, &platform::linuxos::PortalAppearance::changed, &shell, followDesktop);
    StartReport startReport;
    reportFirstFrame(shell, started, startReport);
    saveScreenshots(shell);

    // The library is read on threads of their own from here on, while the main window is made. A
    // small library's rows are in before the window's first frame, which then shows its cards; a
    // large one's come after that frame (which shows the window without them) and fill it in.
    // Until the rows are in the library is not ready, so the empty library's invitation never
    // shows before the cards.
    auto model = std::make_unique<app::AppModel>(
        executor, system.services(), dataFolder(), shell, nullptr, app::AppModel::LibraryLoading::inBackground);
    shell.setModel(model.get());
    reportLibrary(*model, started, startReport);
    QObject::connect(&instance, &ui::SingleInstance::openRequested, model.get(), &app::AppModel::openMain);
    // Nothing the person asked for is lost: the workspace writes still queued end before the
    // program does (their rows and toasts applied while the windows are still there).
    QObject::connect(&application, &QCoreApplication::aboutToQuit, model.get(), [&model] { model->finishWrites(); });

    // The tray icon; without a tray the main window is the way in. Made with `showTray`, which
    // says whether there is a tray.
    std::unique_ptr<ui::TrayIcon> tray;
    const auto showTray = [&] {
        if (tray)
            return true;
        if (!ui::TrayIcon::available())
            return false;
        // The glyph follows the look of the desktop's panels, which follows its colour scheme.
        tray = std::make_unique<ui::TrayIcon>(
            [&engine](bool dark) { return ui::menuBarGlyph(engine, dark); }, appearance.prefersDark());
        QObject::connect(&appearance, &platform::linuxos::PortalAppearance::changed, tray.get(),
            [&appearance, tray = tray.get()] { tray->setDarkPanel(appearance.prefersDark()); });
        QObject::connect(tray.get(), &ui::TrayIcon::clicked, &shell, &ui::Shell::toggleMenuBarWindow);
        QObject::connect(tray.get(), &ui::TrayIcon::openRequested, model.get(), &app::AppModel::openMain);
        QObject::connect(tray.get(), &ui::TrayIcon::quitRequested, &application, &QCoreApplication::quit);
        tray->show();
        return true;
    };
    // The main window opens at the start while the person is not onboarded, and without a tray.
    // When it opens, the tray (whose registration with the desktop can take a while) comes after
    // its first frame.
    const bool needsOnboarding = !(model->settingsRecord().onboarded && model->accessibilityGranted());
    if (needsOnboarding)
        shell.prepareOnboarding();
    if (needsOnboarding || !qEnvironmentVariableIsEmpty("KAVELO_FIRST_FRAME")
        || !qEnvironmentVariableIsEmpty("KAVELO_SCREENSHOT_DIR")) {
        model->openMain();
        afterMainWindowsFirstFrame(shell, [&showTray] { showTray(); });
    } else if (!showTray()) {
        model->openMain();
    }
    // Once the library is in, and the main window's first frame out, the panels' QML is read ahead
    // too: the first switcher, menu-bar window or restore panel does not wait for it.
    afterMainWindowsFirstFrame(shell, [&shell, &model] {
        if (model->libraryReady())
            shell.preparePanels();
        else
            QObject::connect(
                model.get(), &app::AppModel::libraryReadyChanged, &shell, [&shell] { shell.preparePanels(); },
                Qt::SingleShotConnection);
    });

    std::unique_ptr<QQuickWindow> desktopWindow;
    if (options.showDesktop)
        desktopWindow = simview::showDesktopWindow(engine, desktop);

    const int status = QApplication::exec();
    desktopWindow.reset();
    tray.reset();
    shell.closeAll();
    model.reset();
    return status;
}
