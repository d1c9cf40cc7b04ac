#include "ui/shell/Shell.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/AppModel.h"
#include "app/AppSettings.h"
#include "app/RestoreRun.h"
#include "app/WorkspaceNames.h"
#include "platform/system/WindowSystem.h"
#include "ui/logic/PanelPlacement.h"
#include "ui/shell/DockPresence.h"
#include "ui/shell/TrayIcon.h"
#include "ui/theme/Motion.h"
#include "ui/theme/Theme.h"

#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

namespace kavelo::ui {

namespace {

const QString switcherId = QStringLiteral("switcher");
const QString restoreId = QStringLiteral("restore");

// The screen of the window that has the focus, else the primary one (none without screens).
QScreen* activeScreen()
{
    if (QWindow* focused = QGuiApplication::focusWindow(); focused && focused->screen())
        return focused->screen();
    return QGuiApplication::primaryScreen();
}

Motion* motionOf(QQmlEngine& engine)
{
    const int id = qmlTypeId("Kavelo.Theme", 1, 0, "Motion");
    return engine.singletonInstance<Motion*>(id);
}

// The QML file of a window of the shell module.
QUrl shellFile(const QString& type)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Kavelo/Shell/%1.qml").arg(type));
}

// Brings a shown window to the front, where the platform can (offscreen cannot).
void bringToFront(QWindow& window)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        window.raise();
}

// A rectangle of the window system's, in the placement rules' terms.
Rect rectOf(const QRect& rect)
{
    return Rect(rect.x(), rect.y(), rect.width(), rect.height());
}

} // namespace

Shell::Shell(QQmlEngine& engine, DockPresence& dock, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_dock(dock)
    // Without X11 (offscreen pictures, Wayland) windows are composited; on X11 a compositing
    // manager must run.
    , m_compositing([this] {
        return QGuiApplication::platformName() != QLatin1String("xcb")
            || (m_model != nullptr && m_model->windowSystem().compositing());
    })
{
    // The theme's singletons exist once their module is imported; the model sets the appearance
    // before any window is made.
    QQmlComponent imports(&m_engine);
    imports.setData(
        "import QtQml\nimport Kavelo.Theme\nQtObject {}\n", QUrl(QStringLiteral("kavelo-shell-imports.qml")));
    delete imports.create();
    // Sheets are made by the views, not here: they are caught as they show.
    QGuiApplication::instance()->installEventFilter(this);
}

Shell::~Shell()
{
    closeAll();
}

bool Shell::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWindowType())
        placeSheet(*static_cast<QWindow*>(watched), true);
    return QObject::eventFilter(watched, event);
}

void Shell::setModel(app::AppModel* model)
{
    m_model = model;
}

void Shell::closeAll()
{
    // The model goes next: no window is made after this (one made ahead, a moment later).
    m_model = nullptr;
    // Deleting a panel can close it and unregister it, so the registry is emptied first.
    auto panels = std::exchange(m_panels, {});
    for (auto& [identifier, window] : panels)
        delete window.data();
    delete m_switcher.data();
    delete m_menuBar.data();
    delete m_menuBarAhead.data();
    delete m_restoreAhead.data();
    delete m_main.data();
}

QQuickWindow* Shell::create(const QString& type, const QVariantMap& properties)
{
    // Read at once, or, after prepareMainWindow(), once the loader thread has read it.
    QQmlComponent component(&m_engine, shellFile(type));
    QObject* made = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        for (const auto& error : component.errors())
            qWarning().noquote() << error.toString();
        delete made;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            windowHidden();
    });
    emit windowCreated(window);
    return window;
}

void Shell::prepareMainWindow()
{
    readAhead(shellFile(QStringLiteral("MainWindow")));
}

void Shell::prepareOnboarding()
{
    // The file the main window's content loads while onboarding.
    readAhead(QUrl(QStringLiteral("qrc:/qt/qml/Kavelo/Onboarding/OnboardingView.qml")));
}

void Shell::preparePanels()
{
    for (const char* type : { "SwitcherPanel", "MenuBarWindow", "RestorePanel" })
        readAhead(shellFile(QLatin1String(type)));
    // The focus ring, which a control makes the first time it shows it (the first Tab).
    readAhead(QUrl(QStringLiteral("qrc:/qt/qml/Kavelo/Components/FocusRing.qml")));
    // The switcher's window is made a moment later, hidden, once its file is read, and drawn: the
    // global key's first press then only shows it, as every later press does.
    // A press before then has made (and shown) it already: it needs no drawing ahead.
    QTimer::singleShot(switcherAheadDelayMs, this, [this] {
        if (m_switcher)
            return;
        if (QQuickWindow* window = makeSwitcher())
            drawAhead(*window);
    });
    // So is the menu-bar window, a moment after: the tray icon's first click then only shows it.
    QTimer::singleShot(switcherAheadDelayMs + menuBarAheadDelayMs, this, &Shell::makeMenuBarWindowAhead);
    // And the restore panel, after that: a restore's panel then only takes its run and shows.
    QTimer::singleShot(switcherAheadDelayMs + 2 * menuBarAheadDelayMs, this, &Shell::makeRestorePanelAhead);
}

void Shell::readAhead(const QUrl& file)
{
    // Whoever makes it next (a window, a loader) waits for what is left of the reading.
    if (!m_readAhead.contains(file))
        m_readAhead.emplace(file, new QQmlComponent(&m_engine, file, QQmlComponent::Asynchronous, this));
}

QQuickWindow* Shell::mainWindow() const
{
    // The one window that calls itself "main"; its title plays no part.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == QLatin1String("main"))
            return qobject_cast<QQuickWindow*>(window);
    }
    return nullptr;
}

QQuickWindow* Shell::panel(const QString& identifier) const
{
    const auto found = m_panels.find(identifier);
    return found == m_panels.end() ? nullptr : qobject_cast<QQuickWindow*>(found->second.data());
}

bool Shell::openMainWindow()
{
    if (QQuickWindow* window = mainWindow()) {
        if (window->windowStates() & Qt::WindowMinimized)
            window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->show();
        bringToFront(*window);
        window->requestActivate();
        return true;
    }
    if (!m_model)
        return false;
    QQuickWindow* window = create(QStringLiteral("MainWindow"), { { "model", QVariant::fromValue(m_model) } });
    if (!window)
        return false;
    m_main = window;
    // Once the first frame is out (queued: frameSwapped can come from the render thread), the
    // window makes what that frame did not need.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [window] { window->setProperty("firstFrameShown", true); },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    // Closing the main window ends it: the next one starts with fresh view state, where this one
    // was.
    QObject::connect(window, &QWindow::visibleChanged, this, [this, window](bool visible) {
        if (!visible)
            m_mainFrame = window->geometry();
    });
    QObject::connect(window, SIGNAL(closing(QQuickCloseEvent*)), window, SLOT(deleteLater()));
    placeMainWindow(*window);
    window->show();
    bringToFront(*window);
    window->requestActivate();
    return false;
}

void Shell::showRestorePanel(app::RestoreRun& run, std::function<void()> shown)
{
    closePanel(restoreId);
    // A panel made ahead since the last one closed (never shown: its view is as new) is given the
    // run, still hidden, and shown; asked for again before then, one is made now.
    QQuickWindow* window = m_restoreAhead.data();
    m_restoreAhead = nullptr;
    if (window) {
        window->setProperty("compositing", m_compositing());
        window->setProperty("run", QVariant::fromValue(&run));
    } else {
        window = makeRestorePanel(&run);
    }
    if (!window) {
        shown();
        return;
    }
    showPanel(restoreId, window, Anchor::bottomTrailing, false);
    // The restore's first calls can each block this thread for a second (an application that
    // does not answer), and Qt draws the panel only once it has handled its map: the restore
    // starts once the panel is on screen.
    whenDrawn(*window, restorePanelWaitMs, std::move(shown));
}

QQuickWindow* Shell::makeRestorePanel(app::RestoreRun* run)
{
    if (!m_model)
        return nullptr;
    QQuickWindow* window = create(QStringLiteral("RestorePanel"),
        { { "model", QVariant::fromValue(m_model) }, { "run", QVariant::fromValue(run) },
            { "compositing", m_compositing() } });
    if (!window)
        return nullptr;
    QObject::connect(window, SIGNAL(closeRequested()), window, SLOT(close()));
    followPanel(restoreId, *window, Anchor::bottomTrailing);
    return window;
}

void Shell::makeRestorePanelAhead()
{
    if (m_restoreAhead || panel(restoreId))
        return;
    m_restoreAhead = makeRestorePanel(nullptr);
    if (m_restoreAhead)
        drawAhead(*m_restoreAhead);
}

void Shell::whenDrawn(QQuickWindow& window, int waitMs, std::function<void()> then)
{
    // Owned by the shell, not the window: `then` is called even when the window goes first.
    auto* waiting = new QObject(this);
    const auto pending = std::make_shared<std::function<void()>>(std::move(then));
    const auto once = [waiting, pending] {
        if (!*pending)
            return;
        const auto call = std::exchange(*pending, nullptr);
        waiting->deleteLater();
        call();
    };
    // Queued: the frame is swapped on the render thread under the threaded render loop, and under
    // the basic one inside the drawing.
    connect(&window, &QQuickWindow::frameSwapped, waiting, once, Qt::QueuedConnection);
    QTimer::singleShot(waitMs, waiting, once);
}

void Shell::closeRestorePanel()
{
    closePanel(restoreId);
}

void Shell::closePanel(const QString& identifier)
{
    const auto found = m_panels.find(identifier);
    if (found == m_panels.end())
        return;
    QPointer<QWindow> window = found->second;
    m_panels.erase(found);
    if (!window)
        return;
    window->hide();
    // The switcher is kept for its next opening; the others go.
    if (window != static_cast<QWindow*>(m_switcher.data()))
        window->deleteLater();
    // The next restore panel is made a moment later, while nothing is asked of the program.
    if (identifier == restoreId)
        QTimer::singleShot(menuBarAheadDelayMs, this, &Shell::makeRestorePanelAhead);
}

void Shell::toggleSwitcher()
{
    QQuickWindow* open = panel(switcherId);
    const bool visible = open && open->isVisible();
    if (!m_switcherToggle.opens(visible, SwitcherToggle::Clock::now())) {
        if (visible)
            closePanel(switcherId);
        return;
    }
    QQuickWindow* window = makeSwitcher();
    if (!window)
        return;
    window->setProperty("compositing", m_compositing());
    QMetaObject::invokeMethod(window, "reopen");
    showPanel(switcherId, window, Anchor::center, true);
    refreshWhenFocused(*window);
}

void Shell::refreshWhenFocused(QQuickWindow& switcher)
{
    // The switcher brings the live preview up to date each time it opens. Reading it blocks this
    // thread for as long as the applications take to answer, a second for one that does not, and
    // Qt's X11 layer asks the window manager for the focus of a window only once it has handled
    // the window's map: read as the switcher showed, the preview kept the focus with the window
    // before for that second, and the keys typed meanwhile went there. It is read once the
    // switcher has the focus (Qt handled the window system's focus-in), or after a short wait when
    // none comes.
    delete m_switcherRefresh.data();
    auto* waiting = new QObject(this);
    m_switcherRefresh = waiting;
    const auto refresh = [this, waiting] {
        if (m_switcherRefresh.data() != waiting)
            return;
        m_switcherRefresh = nullptr;
        waiting->deleteLater();
        if (m_model)
            m_model->refreshNow();
    };
    QWindow* window = &switcher;
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, waiting, [window, refresh](QWindow* focused) {
        if (focused == window)
            refresh();
    });
    QTimer::singleShot(switcherFocusWaitMs, waiting, refresh);
    if (QGuiApplication::focusWindow() == window)
        QTimer::singleShot(0, waiting, refresh);
}

QQuickWindow* Shell::makeSwitcher()
{
    // Made once (ahead, or at the first press), then hidden when it closes and shown again: its
    // rows follow the library meanwhile, so an opening only draws it.
    if (m_switcher || !m_model)
        return m_switcher;
    QQuickWindow* window = create(QStringLiteral("SwitcherPanel"),
        { { "model", QVariant::fromValue(m_model) }, { "compositing", m_compositing() } });
    if (!window)
        return nullptr;
    m_switcher = window;
    QObject::connect(window, SIGNAL(closeRequested()), window, SLOT(hide()));
    followPanel(switcherId, *window, Anchor::center);
    return window;
}

void Shell::drawAhead(QQuickWindow& window)
{
    // The software renderer renders a window that is not shown into the window's own backing
    // store, which its first showing then only updates: the first frame's layout, nodes and
    // painting (and the start of the GUI thread pool that paints large areas) happen now, idle.
    // Other renderers would grab through a throwaway offscreen context, keeping none of it.
    const QSGRendererInterface* renderer = window.rendererInterface();
    if (renderer && renderer->graphicsApi() == QSGRendererInterface::Software)
        (void)window.grabWindow();
}

void Shell::followPanel(const QString& identifier, QQuickWindow& panel, Anchor anchor)
{
    QQuickWindow* window = &panel;
    // A hidden panel leaves the registry (its view asked to close: a pick, Escape, losing the
    // focus).
    connect(window, &QWindow::visibleChanged, this, [this, identifier, window](bool visible) {
        if (!visible && identifier == switcherId)
            m_switcherToggle.closed(SwitcherToggle::Clock::now());
        const auto registered = m_panels.find(identifier);
        if (!visible && registered != m_panels.end() && registered->second.data() == static_cast<QWindow*>(window))
            closePanel(identifier);
    });
    // It keeps its place as its view grows or shrinks, and an open sheet keeps clear of it.
    connect(window, &QWindow::widthChanged, this, [this, window, anchor] {
        placeResized(*window, anchor);
        placeSheets();
    });
    connect(window, &QWindow::heightChanged, this, [this, window, anchor] {
        placeResized(*window, anchor);
        placeSheets();
    });
}

void Shell::showPanel(const QString& identifier, QQuickWindow* window, Anchor anchor, bool activate)
{
    if (panel(identifier) != window)
        closePanel(identifier);
    m_panels[identifier] = window;
    // Floating over other windows on every desktop; the restore panel never takes the focus.
    window->create();
    putOnEveryDesktop(*window);
    if (!activate)
        window->setProperty("_q_showWithoutActivating", true);
    place(*window, anchor);
    window->show();
    placeSheets();
    // Asked again on the next pass of the event loop, after the map request, which the window
    // manager reads before it: a shown window's state is asked of the window manager, and showing
    // may have given the window a new native window (a transparent surface) and made it transient
    // for the program's other windows.
    QTimer::singleShot(0, window, [this, window] { putOnEveryDesktop(*window); });
    bringToFront(*window);
    if (activate)
        window->requestActivate();
}

void Shell::putOnEveryDesktop(QWindow& window)
{
    if (m_model)
        m_model->windowSystem().putOnEveryDesktop(window.winId(), window.isVisible());
}

void Shell::place(QQuickWindow& window, Anchor anchor)
{
    QScreen* screen = activeScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The window holds the panel's view and a margin for its shadow around it.
    const qreal margin = window.property("margin").toReal();
    const Size view { window.width() - 2 * margin, window.height() - 2 * margin };
    const auto origin = panelOrigin(
        anchor == Anchor::center ? PanelAnchor::Center : PanelAnchor::BottomTrailing, rectOf(available), view);
    if (origin)
        window.setPosition(qRound(origin->x - margin), qRound(origin->y - margin));
}

void Shell::placeSheet(QWindow& sheet, bool opening)
{
    QWindow* main = mainWindow();
    if (main == nullptr || sheet.transientParent() != main || sheet.modality() != Qt::WindowModal)
        return;
    QScreen* screen = main->screen();
    if (screen == nullptr)
        return;
    // The switcher is not made way for: it goes as soon as it loses the focus.
    std::vector<Rect> panels;
    for (const auto& [identifier, panel] : m_panels) {
        if (identifier != switcherId && panel && panel->isVisible()) {
            const QRect frame = panel->frameGeometry();
            panels.push_back(rectOf(frame));
        }
    }
    if (!opening && panels.empty())
        return;
    const QRect available = screen->availableGeometry();
    QRect frame = sheet.geometry();
    if (opening) {
        // Over the main window, as the window manager puts a new sheet; a sheet kept between
        // openings would otherwise open where it last made way for a panel.
        frame.moveCenter(main->geometry().center());
        frame.moveTop(std::clamp(
            frame.top(), available.top(), std::max(available.top(), available.bottom() + 1 - frame.height())));
    }
    const Rect placed = sheetFrame(rectOf(frame), panels, rectOf(available));
    if (opening || qRound(placed.minX()) != frame.x())
        sheet.setPosition(qRound(placed.minX()), qRound(placed.minY()));
}

void Shell::placeSheets()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible())
            placeSheet(*window, false);
    }
}

void Shell::placeResized(QQuickWindow& window, Anchor anchor)
{
    if (!window.isVisible()) {
        place(window, anchor);
        return;
    }
    QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const qreal margin = window.property("margin").toReal();
    const Size view { window.width() - 2 * margin, window.height() - 2 * margin };
    const auto origin = resizedPanelOrigin(anchor == Anchor::center ? PanelAnchor::Center : PanelAnchor::BottomTrailing,
        rectOf(available), view, Point { window.x() + margin, window.y() + margin });
    if (origin)
        window.setPosition(qRound(origin->x - margin), qRound(origin->y - margin));
}

void Shell::placeMainWindow(QQuickWindow& window)
{
    std::vector<Rect> screens;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect available = screen->availableGeometry();
        screens.push_back(rectOf(available));
    }
    std::optional<Rect> primary;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        primary = rectOf(available);
    }
    std::optional<Rect> last;
    if (m_mainFrame)
        last = rectOf(*m_mainFrame);
    const auto frame
        = mainWindowFrame(last, Size { double(window.width()), double(window.height()) }, screens, primary);
    if (frame)
        window.setGeometry(
            qRound(frame->minX()), qRound(frame->minY()), qRound(frame->width()), qRound(frame->height()));
}

void Shell::toggleMenuBarWindow(QRect anchor)
{
    if (m_menuBar && m_menuBar->isVisible()) {
        m_menuBar->close();
        return;
    }
    delete m_menuBar.data();
    // A window made ahead since the last closing (never shown: its view is as new) is only shown;
    // opened again before then, one is made now.
    QQuickWindow* window = m_menuBarAhead ? m_menuBarAhead.data() : makeMenuBarWindow();
    m_menuBarAhead = nullptr;
    if (!window)
        return;
    m_menuBar = window;
    window->setProperty("compositing", m_compositing());
    // Once it has closed, the next one is made a moment later, while nothing is asked of the
    // program, and the closed one goes.
    QObject::connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            QTimer::singleShot(menuBarAheadDelayMs, this, &Shell::makeMenuBarWindowAhead);
    });
    window->create();
    putOnEveryDesktop(*window);
    const QPoint cursor = QCursor::pos();
    QScreen* screen = anchor.isEmpty() ? QGuiApplication::screenAt(cursor) : QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    m_menuBarOpening = { anchor, cursor, screen ? screen->availableGeometry() : QRect() };
    placeMenuBarWindow(*window);
    // Its view can grow once shown (the live card's first reading on two lines): each new size
    // is placed again, so that the window keeps to the icon and the screen. Placed only when it
    // grew or shrank, the window manager's own moves are left alone.
    connect(window, &QWindow::widthChanged, this, [this, window] { placeMenuBarWindow(*window); });
    connect(window, &QWindow::heightChanged, this, [this, window] { placeMenuBarWindow(*window); });
    window->show();
    QTimer::singleShot(0, window, [this, window] { putOnEveryDesktop(*window); });
    bringToFront(*window);
    window->requestActivate();
}

QQuickWindow* Shell::makeMenuBarWindow()
{
    if (!m_model)
        return nullptr;
    QQuickWindow* window = create(QStringLiteral("MenuBarWindow"),
        { { "model", QVariant::fromValue(m_model) }, { "compositing", m_compositing() } });
    if (window)
        QObject::connect(window, SIGNAL(closeRequested()), window, SLOT(close()));
    return window;
}

void Shell::makeMenuBarWindowAhead()
{
    if (m_menuBarAhead || (m_menuBar && m_menuBar->isVisible()))
        return;
    delete m_menuBar.data();
    m_menuBarAhead = makeMenuBarWindow();
    if (m_menuBarAhead)
        drawAhead(*m_menuBarAhead);
}

void Shell::placeMenuBarWindow(QQuickWindow& window)
{
    window.setPosition(menuBarWindowOrigin(
        m_menuBarOpening.anchor, m_menuBarOpening.cursor, window.size(), m_menuBarOpening.available));
}

void Shell::applyAppearance(app::Appearance appearance)
{
    if (Theme* theme = Theme::of(m_engine))
        theme->setAppearance(QString::fromUtf8(app::appearanceText(appearance).data()));
}

void Shell::setSystemDark(bool dark)
{
    if (Theme* theme = Theme::of(m_engine))
        theme->setSystemDark(dark);
}

void Shell::setReduceMotion(bool reduce)
{
    if (Motion* motion = motionOf(m_engine))
        motion->setReduceMotion(reduce);
}

void Shell::setActivationPolicy(app::ActivationPolicy policy)
{
    m_dock.setPolicy(policy);
}

void Shell::windowHidden()
{
    // A check of its own after each close, as several may close at once.
    QTimer::singleShot(dockCheckDelayMs, this, &Shell::hideIfOnlyPanelsRemain);
}

void Shell::hideIfOnlyPanelsRemain()
{
    // Only a visible main window keeps the program regular; panels and the menu-bar window
    // never do. A minimized window is not visible.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && !(window->windowStates() & Qt::WindowMinimized)
            && window->objectName() == QLatin1String("main"))
            return;
    }
    m_dock.setPolicy(app::ActivationPolicy::accessory);
}

QString fileDialogFolder(const QString& lastUsed, const QString& documents, const QString& home)
{
    for (const QString& folder : { lastUsed, documents }) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return home;
}

std::optional<std::filesystem::path> Shell::chooseSaveLocation(const std::string& proposedName)
{
    const QString folder = fileDialogFolder(
        m_lastFolder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath());
    QFileDialog dialog(nullptr, tr("Export Workspace"),
        folder + QLatin1Char('/') + QString::fromStdString(proposedName),
        tr("Kavelo workspaces (*.kavelo.json);;JSON files (*.json)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an ending of its own is given the workspace file's, so that the file
    // is one the import dialog lists.
    const std::string_view ending = app::WorkspaceNames::exportSuffix.substr(1); // without its first dot
    dialog.setDefaultSuffix(QString::fromUtf8(ending.data(), qsizetype(ending.size())));
    dialog.setObjectName(QStringLiteral("exportDialog"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    m_lastFolder = QFileInfo(chosen).absolutePath();
    return std::filesystem::path(chosen.toStdString());
}

std::optional<std::filesystem::path> Shell::chooseOpenLocation()
{
    const QString folder = fileDialogFolder(
        m_lastFolder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath());
    QFileDialog dialog(nullptr, tr("Import Workspace"), folder, tr("JSON files (*.json)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setObjectName(QStringLiteral("importDialog"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    m_lastFolder = QFileInfo(chosen).absolutePath();
    return std::filesystem::path(chosen.toStdString());
}

} // namespace kavelo::ui
