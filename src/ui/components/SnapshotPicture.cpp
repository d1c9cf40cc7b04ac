#include "ui/components/SnapshotPicture.h"

#include "engine/model/WorkspaceSnapshot.h"
#include "ui/images/AppIconProvider.h"
#include "ui/images/ImageProviders.h"

#include <QCache>
#include <QDataStream>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QThread>
#include <QThreadPool>
#include <QtMath>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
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

// The one task of the global thread pool that draws the pictures while they come one after
// another. Qt keeps a font's engine, its glyphs and its shaping per thread: a picture with labels
// drawn on a thread that has drawn none before makes them anew there (a fontconfig match and the
// glyphs' outlines, some 4 M instructions), and the pool hands each task to the thread that has
// waited longest, so that the pictures of one frame went to as many threads. The task waits a
// moment for the next picture before it leaves the pool's thread to others. Never destroyed: the
// task may still be waiting as the program ends.
class PictureDrawer {
public:
    static PictureDrawer& instance()
    {
        static PictureDrawer* drawer = new PictureDrawer;
        return *drawer;
    }

    // Runs `paint` on the drawing task and waits for it.
    void draw(QThreadPool& pool, const std::function<void()>& paint)
    {
        Job job { &paint };
        std::unique_lock lock(m_mutex);
        m_jobs.push_back(&job);
        if (m_running) {
            m_changed.notify_all();
        } else {
            m_running = true;
            pool.start([this] { serve(); });
        }
        m_changed.wait(lock, [&job] { return job.done; });
    }

private:
    // How long the task waits for the next picture: a frame draws its pictures within it.
    static constexpr std::chrono::milliseconds linger { 50 };

    struct Job {
        const std::function<void()>* paint;
        bool done = false;
    };

    void serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!m_changed.wait_for(lock, linger, [this] { return !m_jobs.empty(); })) {
                m_running = false;
                return;
            }
            Job* job = m_jobs.front();
            m_jobs.pop_front();
            lock.unlock();
            (*job->paint)();
            lock.lock();
            job->done = true;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job*> m_jobs;
    bool m_running = false;
};

// Clears `image` and runs `draw` on a painter over it on a thread of the global thread pool (at
// once when this is one), and waits for it.
void drawOnPoolThread(QImage& image, const std::function<void(QPainter&)>& draw)
{
    const std::function<void()> paint = [&image, &draw] {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        draw(painter);
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool || pool->contains(QThread::currentThread())) {
        paint();
        return;
    }
    PictureDrawer::instance().draw(*pool, paint);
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
    polish();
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
    polish();
    update();
}

int SnapshotPicture::iconSide() const
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    return std::max(1, qCeil(m_iconSize * ratio));
}

bool SnapshotPicture::iconsFound() const
{
    return m_icons.snapshot && m_icons.snapshot == m_snapshot.shared() && m_icons.side == iconSide();
}

void SnapshotPicture::findIcons()
{
    m_icons = {};
    if (!m_snapshot.valid())
        return;
    m_icons.snapshot = m_snapshot.shared();
    m_icons.side = iconSide();
    AppIconProvider* provider = appIconProvider(qmlEngine(this));
    if (!provider)
        return;
    const QSize pixels(m_icons.side, m_icons.side);
    for (const ApplicationSnapshot& application : m_icons.snapshot->applications)
        m_icons.images.push_back(
            provider->icon(QString::fromStdString(application.bundleIdentifier), application.applicationURL, pixels));
}

void SnapshotPicture::updatePolish()
{
    if (m_iconSize > 0 && m_snapshot.valid() && !iconsFound())
        findIcons();
}

void SnapshotPicture::itemChange(ItemChange change, const ItemChangeData& value)
{
    // Another window may have another pixel ratio, so the icons are drawn at another size.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        polish();
    QQuickPaintedItem::itemChange(change, value);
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
    // The icons were found on the main thread when the item was polished: every change of
    // snapshot, icon size or window asks for that before the next frame. A picture drawn before
    // they are found shows none and is not kept: the icons are found on the main thread and the
    // item is drawn again. The picture is drawn on one of the global thread pool's threads: the
    // raster engine hands each large fill of a drawing made elsewhere to that pool and waits for
    // it, and a picture has dozens of them, whose hand-overs cost more than the fills. (A picture
    // without icons finds none.)
    bool complete = true;
    if (m_iconSize > 0 && m_snapshot.valid()) {
        if (iconsFound()) {
            m_iconsForDrawing = [icons = m_icons.images](
                                    std::size_t index) { return index < icons.size() ? icons[index] : QImage(); };
        } else {
            complete = false;
            if (!m_iconsAskedFor.exchange(true)) {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_iconsAskedFor = false;
                        if (!iconsFound())
                            findIcons();
                        update();
                    },
                    Qt::QueuedConnection);
            }
        }
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    drawOnPoolThread(image, draw);
    m_iconsForDrawing = {};
    if (!complete)
        return image;
    const auto cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
    // (Under the icons known now: finding them may have found new ones.)
    const std::lock_guard lock(cache.mutex);
    cache.pictures.insert(makeKey(), new CachedPicture { m_snapshot.shared(), image }, cost);
    return image;
}

} // namespace kavelo::ui
