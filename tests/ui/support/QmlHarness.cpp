#include "ui/support/QmlHarness.h"

#include "ui/QmlModules.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QTest>
#include <gtest/gtest.h>

namespace kavelo::test {

namespace {
QmlHarness* current = nullptr;
}

QmlHarness::QmlHarness(platform::Launching* launching)
    : m_engine(std::make_unique<QQmlEngine>())
{
    current = this;
    m_previous = qInstallMessageHandler(&QmlHarness::handler);
    ui::prepareEngine(*m_engine, launching);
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
    m_window.reset();
    // Deferred deletions (views' own windows and popups) happen now, while the engine lives.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QQuickItem* QmlHarness::find(const QString& objectName) const
{
    if (!m_item)
        return nullptr;
    if (m_item->objectName() == objectName)
        return m_item;
    return m_item->findChild<QQuickItem*>(objectName);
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

} // namespace kavelo::test
