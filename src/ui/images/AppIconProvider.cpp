#include "ui/images/AppIconProvider.h"

#include "platform/Launching.h"

#include <QCoreApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QThread>
#include <QUrl>

namespace kavelo::ui {

QImage readIconFile(const QString& path)
{
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid())
            return {};
        QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, 256, 256));
        return image;
    }
    return QImage(path);
}

AppIconProvider::AppIconProvider(platform::Launching* launching)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_launching(launching)
{
}

QImage AppIconProvider::genericIcon()
{
    static const QImage image = readIconFile(QStringLiteral(":/kavelo/images/generic-app.svg"));
    return image;
}

QImage desaturated(const QImage& image)
{
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int level = qGray(line[x]);
            line[x] = qRgba(level, level, level, qAlpha(line[x]));
        }
    }
    return grey;
}

QImage AppIconProvider::requestImage(const QString& requested, QSize* size, const QSize& requestedSize)
{
    static const QString greyMark = QStringLiteral("?desaturated");
    const bool grey = requested.endsWith(greyMark);
    const QString id = grey ? requested.chopped(greyMark.size()) : requested;
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QString bundleIdentifier = slash < 0 ? id : id.left(slash);
    std::optional<Url> location;
    if (slash >= 0)
        location = Url::parse(QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8()).toStdString());
    QImage image = icon(bundleIdentifier, location);
    if (grey)
        image = desaturated(image);
    if (requestedSize.isValid() && !requestedSize.isEmpty())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = image.size();
    return image;
}

qsizetype AppIconProvider::known()
{
    const std::lock_guard lock(m_mutex);
    return m_cache.size();
}

QImage AppIconProvider::icon(const QString& bundleIdentifier, const std::optional<Url>& location)
{
    {
        const std::lock_guard lock(m_mutex);
        if (const auto it = m_cache.constFind(bundleIdentifier); it != m_cache.constEnd())
            return *it;
    }
    // The platform is only asked on the main thread; elsewhere the answer is the generic icon,
    // uncached, so a later request on the main thread still finds the real one.
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return genericIcon();
    const QImage found = find(bundleIdentifier, location);
    const std::lock_guard lock(m_mutex);
    // First wins: another request may have filled the entry meanwhile.
    return *m_cache.insert(bundleIdentifier, m_cache.value(bundleIdentifier, found));
}

QImage AppIconProvider::find(const QString& bundleIdentifier, const std::optional<Url>& location)
{
    if (!m_launching)
        return genericIcon();
    std::optional<Url> where = location;
    if (!where)
        where = m_launching->urlForApplication(bundleIdentifier.toStdString());
    if (!where)
        return genericIcon();
    if (const auto file = m_launching->iconFileOfApplication(*where)) {
        QImage image = readIconFile(QString::fromStdString(*file));
        if (!image.isNull())
            return image;
    }
    return genericIcon();
}

} // namespace kavelo::ui
