#include "ui/support/QmlHarness.h"

#include "support/RenderThreads.h"

#include "ui/QmlModules.h"

#include "ui/theme/Theme.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlNetworkAccessManagerFactory>
#include <QTest>
#include <QThread>
#include <QtQuickTest/quicktest.h>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace kavelo::test {

namespace {
QmlHarness* current = nullptr;

// Network access that records every address asked for and answers none of them.
class RecordingAccess : public QNetworkAccessManager {
public:
    RecordingAccess(QStringList& requests, QObject* parent)
        : QNetworkAccessManager(parent)
        , m_requests(requests)
    {
    }

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* data) override
    {
        m_requests << request.url().toString();
        QNetworkRequest refused(request);
        refused.setUrl(QUrl(QStringLiteral("about:blank")));
        return QNetworkAccessManager::createRequest(operation, refused, data);
    }

private:
    QStringList& m_requests;
};

class RecordingAccessFactory : public QQmlNetworkAccessManagerFactory {
public:
    explicit RecordingAccessFactory(QStringList& requests)
        : m_requests(requests)
    {
    }
    QNetworkAccessManager* create(QObject* parent) override { return new RecordingAccess(m_requests, parent); }

private:
    QStringList& m_requests;
};
} // namespace

namespace {
// Under the threaded render loop, a window deleted later (a panel or the main window closed, as the
// shell has them go) goes only once its render thread sleeps (see quietRenderThreads).
class DeletionAfterSleep : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DeferredDelete) {
            if (auto* window = qobject_cast<QQuickWindow*>(watched)) {
                window->hide();
                releaseAndWaitForSleep(*window);
            }
        }
        return false;
    }
};
} // namespace

QmlHarness::QmlHarness(platform::Launching* launching)
    : m_engine(std::make_unique<QQmlEngine>())
{
    current = this;
    m_previous = qInstallMessageHandler(&QmlHarness::handler);
    if (threadedRenderLoop()) {
        static DeletionAfterSleep* const filter = [] {
            auto* made = new DeletionAfterSleep;
            QCoreApplication::instance()->installEventFilter(made);
            return made;
        }();
        (void)filter;
    }
    ui::prepareEngine(*m_engine, launching);
    m_access = std::make_unique<RecordingAccessFactory>(m_requests);
    m_engine->setNetworkAccessManagerFactory(m_access.get());
    QObject::connect(m_engine.get(), &QQmlEngine::warnings, m_engine.get(), [this](const QList<QQmlError>& warnings) {
        for (const auto& warning : warnings) {
            m_messages << warning.toString();
            ADD_FAILURE() << "QML warning: " << warning.toString().toStdString();
        }
    });
}

QmlHarness::~QmlHarness()
{
    unload();
    m_engine.reset();
    qInstallMessageHandler(m_previous);
    current = nullptr;
}

void QmlHarness::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg) {
        if (current && current->m_previous)
            current->m_previous(type, context, message);
        return;
    }
    // The offscreen platform cannot raise windows or pass a widget's size hints on (file
    // dialogs); the session tests check raising under X11.
    if (message == QLatin1String("This plugin does not support raise()")
        || message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (current)
        current->m_messages << message;
    ADD_FAILURE() << "Qt message: " << message.toStdString();
}

QQuickItem* QmlHarness::load(
    const QString& uri, const QString& type, const QVariantMap& properties, QSize windowSize, bool keepSize)
{
    // A new view replaces the one loaded before, which goes with its window.
    unload();
    QQmlComponent component(m_engine.get());
    component.setData(
        QStringLiteral("import %1\n%2 {}\n").arg(uri, type).toUtf8(), QUrl(QStringLiteral("harness.qml")));
    if (component.isError()) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    QObject* object = component.createWithInitialProperties(properties);
    if (!object) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    m_item = qobject_cast<QQuickItem*>(object);
    if (!m_item) {
        ADD_FAILURE() << "not an item: " << type.toStdString();
        delete object;
        return nullptr;
    }
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(windowSize);
    m_item->setParentItem(m_window->contentItem());
    if (!keepSize)
        m_item->setSize(QSizeF(windowSize));
    m_window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    return m_item;
}

void QmlHarness::unload()
{
    delete m_item;
    m_item = nullptr;
    // Under the threaded render loop the window is hidden and kept until the program ends: Qt
    // 6.4's software renderer can hang in the destructor of a window whose render thread has just
    // drawn a frame (QmlTestMain ends such a program without destroying any window).
    if (m_window && QmlHarness::threadedRenderLoop()) {
        m_window->hide();
        static std::vector<std::unique_ptr<QQuickWindow>>* kept = new std::vector<std::unique_ptr<QQuickWindow>>();
        kept->push_back(std::move(m_window));
    }
    m_window.reset();
    // Deferred deletions (views' own windows and popups) happen now, while the engine lives.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool QmlHarness::threadedRenderLoop()
{
    return test::threadedRenderLoop();
}

void QmlHarness::quietRenderThreads()
{
    test::quietRenderThreads();
}

QQuickItem* QmlHarness::find(const QString& objectName) const
{
    if (!m_item)
        return nullptr;
    if (m_item->objectName() == objectName)
        return m_item;
    if (auto* child = m_item->findChild<QQuickItem*>(objectName))
        return child;
    return findIn(m_window.get(), objectName);
}

std::vector<QQuickItem*> QmlHarness::findAllIn(QQuickItem* item, const QString& objectName)
{
    std::vector<QQuickItem*> found;
    std::vector<QQuickItem*> pending;
    if (item)
        pending.push_back(item);
    while (!pending.empty()) {
        QQuickItem* next = pending.back();
        pending.pop_back();
        if (next->objectName() == objectName)
            found.push_back(next);
        const auto children = next->childItems();
        // Reversed onto the stack, so that the first child is visited first.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return found;
}

QQuickItem* QmlHarness::findIn(QQuickItem* item, const QString& objectName)
{
    auto found = findAllIn(item, objectName);
    return found.empty() ? nullptr : found.front();
}

QQuickItem* QmlHarness::findIn(QQuickWindow* window, const QString& objectName)
{
    return window ? findIn(window->contentItem(), objectName) : nullptr;
}

QImage QmlHarness::grab()
{
    if (!m_window)
        return {};
    return m_window->grabWindow().convertToFormat(QImage::Format_ARGB32);
}

bool QmlHarness::isBlank(const QImage& image)
{
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

void QmlHarness::click(QQuickItem* item, QPointF at)
{
    ASSERT_NE(item, nullptr);
    // Where the person sees it: the layout a change before left to the next frame's polish (a
    // Column placing new delegates) is settled first, or the click lands where the item will no
    // longer be (on a busy machine, the frame may not have come yet).
    EXPECT_TRUE(QQuickTest::qWaitForPolish(m_window.get())) << "the window's layout did not settle";
    const QPointF local = at.x() < 0 ? QPointF(item->width() / 2, item->height() / 2) : at;
    QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, item->mapToScene(local).toPoint());
}

void QmlHarness::moveMouse(QPointF windowPosition)
{
    QTest::mouseMove(m_window.get(), windowPosition.toPoint());
}

void QmlHarness::key(int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_window.get(), Qt::Key(key), modifiers);
}

void QmlHarness::wait(int ms)
{
    QTest::qWait(ms);
}

void QmlHarness::expectThemedPopup(QObject* popup)
{
    ASSERT_NE(popup, nullptr);
    const std::string name = popup->objectName().toStdString();
    EXPECT_TRUE(popup->property("opened").toBool() || popup->property("visible").toBool()) << name;
    auto* background = popup->property("background").value<QQuickItem*>();
    ASSERT_NE(background, nullptr) << name;
    QQuickItem* frame = background->parentItem();
    ASSERT_NE(frame, nullptr) << name;
    QQuickWindow* window = frame->window();
    ASSERT_NE(window, nullptr) << name;
    const QRectF inWindow = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
    EXPECT_GT(inWindow.width(), 8) << name;
    EXPECT_GT(inWindow.height(), 8) << name;
    EXPECT_TRUE(QRectF(0, 0, window->width(), window->height()).contains(inWindow))
        << name << ": " << inWindow.x() << "," << inWindow.y() << " " << inWindow.width() << "×" << inWindow.height()
        << " outside " << window->width() << "×" << window->height();
    EXPECT_NEAR(background->width(), frame->width(), 1) << name;
    EXPECT_NEAR(background->height(), frame->height(), 1) << name;
    EXPECT_EQ(background->property("color").value<QColor>().alpha(), 255) << name;
    EXPECT_GT(background->property("radius").toReal(), 0) << name;
    EXPECT_EQ(popup->property("font").value<QFont>().families().value(0),
        ui::Theme::systemFont(12, QFont::Normal).families().value(0))
        << name;
}

QStringList QmlHarness::markupShownAsMarkup(QQuickItem* root)
{
    QStringList out;
    std::vector<QQuickItem*> pending { root };
    if (root && root->window())
        pending.push_back(root->window()->contentItem());
    std::set<QQuickItem*> seen;
    while (!pending.empty()) {
        QQuickItem* item = pending.back();
        pending.pop_back();
        if (!item || !seen.insert(item).second)
            continue;
        const QMetaObject* meta = item->metaObject();
        if (meta->indexOfProperty("textFormat") >= 0) {
            const QString text = item->property("text").toString();
            // Text.PlainText is 0.
            if (text.contains(u'<') && item->property("textFormat").toInt() != 0)
                out << text;
        }
        for (QQuickItem* child : item->childItems())
            pending.push_back(child);
    }
    return out;
}

} // namespace kavelo::test
