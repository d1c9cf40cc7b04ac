#include "ui/components/SnapshotPicture.h"

#include "engine/model/WorkspaceSnapshot.h"
#include "ui/images/AppIconProvider.h"
#include "ui/images/ImageProviders.h"

#include <QCache>
#include <QDataStream>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtMath>

#include <algorithm>
#include <mutex>
#include <vector>

namespace kavelo::ui {

namespace {

// The pictures drawn so far, by what they show; each holds its snapshot, so that no other
// snapshot can take its address while the picture is kept. At most about 48 MB of pixels.
struct CachedPicture {
    std::shared_ptr<const WorkspaceSnapshot> snapshot;
    QImage image;
};

struct PictureCache {
    std::mutex mutex;
    QCache<QByteArray, CachedPicture> pictures { qsizetype { 48 } * 1024 }; // cost: kilobytes
};

PictureCache& pictureCache()
{
    static PictureCache cache;
    return cache;
}

// Clears `image` and runs `draw` on a painter over it on a thread of the global thread pool (at
// once when this is one), and waits for it.
void drawOnPoolThread(QImage& image, const std::function<void(QPainter&)>& draw)
{
    const auto paint = [&image, &draw] {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        draw(painter);
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool || pool->contains(QThread::currentThread())) {
        paint();
        return;
    }
    QSemaphore done;
    pool->start([&paint, &done] {
        paint();
        done.release();
    });
    done.acquire();
}

} // namespace

SnapshotPicture::SnapshotPicture(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SnapshotPicture::setSnapshot(const kavelo::app::SnapshotRef& snapshot)
{
    if (snapshot == m_snapshot)
        return;
    m_snapshot = snapshot;
    emit snapshotChanged();
    update();
}

void SnapshotPicture::setColour(QColor& slot, const QColor& colour)
{
    if (slot == colour)
        return;
    slot = colour;
    emit appearanceChanged();
    update();
}

void SnapshotPicture::setTint(const QColor& colour)
{
    setColour(m_colours.tint, colour);
}
void SnapshotPicture::setCanvasColor(const QColor& colour)
{
    setColour(m_colours.canvas, colour);
}
void SnapshotPicture::setSurfaceColor(const QColor& colour)
{
    setColour(m_colours.surface, colour);
}
void SnapshotPicture::setHairlineColor(const QColor& colour)
{
    setColour(m_colours.hairline, colour);
}
void SnapshotPicture::setLabelColor(const QColor& colour)
{
    setColour(m_colours.label, colour);
}

void SnapshotPicture::setIconSize(qreal size)
{
    if (qFuzzyCompare(size, m_iconSize))
        return;
    m_iconSize = size;
    emit appearanceChanged();
    update();
}

IconLookup SnapshotPicture::iconLookup() const
{
    if (m_iconsForDrawing)
        return m_iconsForDrawing;
    AppIconProvider* provider = appIconProvider(qmlEngine(this));
    if (!provider || !m_snapshot.valid())
        return {};
    const auto snapshot = m_snapshot.shared();
    // Drawn at the largest size the picture shows an icon, in the window's pixels.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int side = std::max(1, qCeil(m_iconSize * ratio));
    return [provider, snapshot, side](std::size_t index) {
        const ApplicationSnapshot& application = snapshot->applications.at(index);
        return provider->icon(
            QString::fromStdString(application.bundleIdentifier), application.applicationURL, QSize(side, side));
    };
}

} // namespace kavelo::ui

namespace kavelo::ui {

void SnapshotPicture::paintCached(
    QPainter* painter, int variant, const std::function<void(QPainter&)>& draw, const QRectF& area)
{
    const QRectF target = area.isEmpty() ? QRectF(0, 0, width(), height()) : area;
    const QImage image = cachedPicture(variant, draw, target.size());
    if (!image.isNull())
        painter->drawImage(target, image);
}

QImage SnapshotPicture::cachedPicture(
    int variant, const std::function<void(QPainter&)>& draw, const QSizeF& size, const QByteArray& look)
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(qCeil(size.width() * ratio), qCeil(size.height() * ratio));
    if (pixels.isEmpty())
        return {};
    AppIconProvider* provider = appIconProvider(qmlEngine(this));
    // The drawing's own class: a type a QML file makes of it has a class of its own, named anew
    // by each engine, which would keep a picture from being found again.
    const QMetaObject* kind = metaObject();
    while (kind->superClass() && QByteArrayView(kind->className()).contains("_QML"))
        kind = kind->superClass();
    const auto makeKey = [&] {
        QByteArray key;
        QDataStream out(&key, QIODevice::WriteOnly);
        out << QByteArray(kind->className()) << quintptr(m_snapshot.shared().get()) << variant << pixels << ratio
            << m_iconSize << m_colours.canvas.rgba() << m_colours.surface.rgba() << m_colours.hairline.rgba()
            << m_colours.label.rgba() << m_colours.tint.rgba() << qint64(provider ? provider->known() : -1) << look;
        return key;
    };
    const QByteArray key = makeKey();
    auto& cache = pictureCache();
    {
        const std::lock_guard lock(cache.mutex);
        if (const CachedPicture* found = cache.pictures.object(key))
            return found->image;
    }
    // The icons are found here (the platform is asked on the main thread only), then the picture
    // is drawn on one of the global thread pool's threads: the raster engine hands each large
    // fill of a drawing made elsewhere to that pool and waits for it, and a picture has dozens of
    // them, whose hand-overs cost more than the fills. (A picture without icons finds none.)
    if (const IconLookup lookup = m_iconSize > 0 ? iconLookup() : IconLookup(); lookup && m_snapshot.valid()) {
        std::vector<QImage> icons;
        for (std::size_t index = 0; index < m_snapshot.get().applications.size(); ++index)
            icons.push_back(lookup(index));
        m_iconsForDrawing
            = [icons = std::move(icons)](std::size_t index) { return index < icons.size() ? icons[index] : QImage(); };
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    drawOnPoolThread(image, draw);
    m_iconsForDrawing = {};
    const auto cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
    // (Under the icons known now: finding them may have found new ones.)
    const std::lock_guard lock(cache.mutex);
    cache.pictures.insert(makeKey(), new CachedPicture { m_snapshot.shared(), image }, cost);
    return image;
}

} // namespace kavelo::ui
