#include "ui/images/AppIconProvider.h"

#include "platform/Launching.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QThread>
#include <QUrl>

namespace kavelo::ui {

namespace {

constexpr QSize ownDrawingSize(256, 256);

using Source = AppIconProvider::Source;

} // namespace

struct AppIconProvider::Drawing {
    // Draws on one thread at a time: icons are drawn on the main thread and on the threads that
    // draw pictures.
    std::mutex mutex;
    QSvgRenderer renderer;
};

namespace {

// The icon file at `path` as a source, or nothing when it cannot be read.
std::optional<Source> readSource(const QString& path)
{
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        auto drawing = std::make_shared<AppIconProvider::Drawing>();
        if (!drawing->renderer.load(file.readAll()))
            return std::nullopt;
        return Source { QImage(), std::move(drawing) };
    }
    QImage image(path);
    if (image.isNull())
        return std::nullopt;
    return Source { std::move(image), nullptr };
}

// `source` fitted into `pixels` (its aspect kept), or at its own size when `pixels` is empty.
QImage draw(const Source& source, QSize pixels)
{
    if (!source.drawing) {
        if (pixels.isEmpty() || pixels == source.image.size())
            return source.image;
        return source.image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const std::lock_guard lock(source.drawing->mutex);
    QSvgRenderer& renderer = source.drawing->renderer;
    QSize size = pixels.isEmpty() ? ownDrawingSize : pixels;
    // Every icon but the odd one is square: a drawing that is not fills the size along one side.
    if (const QSizeF own = renderer.viewBoxF().size(); !pixels.isEmpty() && own.width() > 0 && own.height() > 0)
        size = own.scaled(QSizeF(pixels), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

const std::shared_ptr<const Source>& genericShared()
{
    static const auto source = std::make_shared<const Source>(
        readSource(QStringLiteral(":/kavelo/images/generic-app.svg")).value_or(Source {}));
    return source;
}

} // namespace

QImage readIconFile(const QString& path)
{
    const std::optional<Source> source = readSource(path);
    return source ? draw(*source, {}) : QImage();
}

AppIconProvider::AppIconProvider(platform::Launching* launching)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_launching(launching)
{
}

QImage AppIconProvider::genericIcon()
{
    static const QImage image = draw(*genericShared(), {});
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

QUrl AppIconProvider::address(const QString& bundleIdentifier, const QString& location, bool desaturated)
{
    QString address = QStringLiteral("image://appicon/") + bundleIdentifier;
    if (!location.isEmpty())
        address += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(location, "!*'()"));
    if (desaturated)
        address += QStringLiteral("?desaturated");
    return QUrl(address);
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
    // An image asked for at one size only (a width or a height) keeps its own size.
    const bool sized = requestedSize.width() > 0 && requestedSize.height() > 0;
    QImage image = icon(bundleIdentifier, location, sized ? requestedSize : QSize());
    if (grey)
        image = desaturated(image);
    if (size)
        *size = image.size();
    return image;
}

qsizetype AppIconProvider::known()
{
    const std::lock_guard lock(m_mutex);
    return m_sources.size();
}

QImage AppIconProvider::icon(const QString& bundleIdentifier, const std::optional<Url>& location, QSize pixels)
{
    // The platform is only asked on the main thread; elsewhere the answer is the generic icon,
    // uncached, so a later request on the main thread still finds the real one.
    const QCoreApplication* application = QCoreApplication::instance();
    const bool mainThread = application && QThread::currentThread() == application->thread();
    const QString key = bundleIdentifier + QLatin1Char('@') + QString::number(pixels.width()) + QLatin1Char('x')
        + QString::number(pixels.height());
    std::shared_ptr<const Source> found;
    {
        const std::lock_guard lock(m_mutex);
        if (const auto drawn = m_drawn.constFind(key); drawn != m_drawn.constEnd())
            return *drawn;
        found = m_sources.value(bundleIdentifier);
    }
    if (!found) {
        if (!mainThread)
            return pixels.isEmpty() ? genericIcon() : draw(*genericShared(), pixels);
        found = source(bundleIdentifier, location);
    }
    QImage image = draw(*found, pixels);
    const std::lock_guard lock(m_mutex);
    return *m_drawn.insert(key, m_drawn.value(key, image));
}

std::shared_ptr<const Source> AppIconProvider::source(
    const QString& bundleIdentifier, const std::optional<Url>& location)
{
    std::shared_ptr<const Source> found = find(bundleIdentifier, location);
    const std::lock_guard lock(m_mutex);
    // First wins: another request may have filled the entry meanwhile.
    return *m_sources.insert(bundleIdentifier, m_sources.value(bundleIdentifier, found));
}

std::shared_ptr<const Source> AppIconProvider::find(const QString& bundleIdentifier, const std::optional<Url>& location)
{
    if (!m_launching)
        return genericShared();
    std::optional<Url> where = location;
    if (!where)
        where = m_launching->urlForApplication(bundleIdentifier.toStdString());
    if (!where)
        return genericShared();
    if (const auto file = m_launching->iconFileOfApplication(*where)) {
        if (std::optional<Source> read = readSource(QString::fromStdString(*file)))
            return std::make_shared<const Source>(std::move(*read));
    }
    return genericShared();
}

} // namespace kavelo::ui
