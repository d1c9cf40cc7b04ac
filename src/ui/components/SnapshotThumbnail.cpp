#include "ui/components/SnapshotThumbnail.h"

#include "engine/model/WorkspaceSnapshot.h"
#include "ui/components/DesktopContactSheet.h"
#include "ui/logic/MiniatureLayout.h"

#include <QDataStream>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>

#include <algorithm>

namespace kavelo::ui {

SnapshotThumbnail::SnapshotThumbnail(QQuickItem* parent)
    : SnapshotPicture(parent)
{
}

void SnapshotThumbnail::setBackdropColor(const QColor& colour)
{
    if (colour == m_backdrop)
        return;
    m_backdrop = colour;
    emit backdropColorChanged();
    update();
}

void SnapshotThumbnail::setBaselineColor(const QColor& colour)
{
    if (colour == m_baseline)
        return;
    m_baseline = colour;
    emit baselineColorChanged();
    update();
}

void SnapshotThumbnail::changeFrame(qreal& slot, qreal value, void (SnapshotThumbnail::*changed)())
{
    if (qFuzzyCompare(slot, value))
        return;
    slot = value;
    emit(this->*changed)();
    update();
}

void SnapshotThumbnail::setBackdropRadius(qreal radius)
{
    changeFrame(m_radius, radius, &SnapshotThumbnail::backdropRadiusChanged);
}
void SnapshotThumbnail::setHorizontalInset(qreal inset)
{
    changeFrame(m_insetX, inset, &SnapshotThumbnail::horizontalInsetChanged);
}
void SnapshotThumbnail::setVerticalInset(qreal inset)
{
    changeFrame(m_insetY, inset, &SnapshotThumbnail::verticalInsetChanged);
}

namespace {

// The look of a thumbnail's frame: its backdrop, rounded at the top, and its baseline, around the
// picture inset by `inset`.
struct Frame {
    QColor backdrop;
    QColor baseline;
    qreal radius = 0;
    QSizeF inset;
};

// Draws the whole area of `size`: the backdrop, the picture of `snapshot` (none when null) and the
// baseline.
void drawWhole(QPainter& painter, const Frame& frame, const std::shared_ptr<const WorkspaceSnapshot>& snapshot,
    int desktops, QSizeF size, qreal iconSize, const PictureColours& colours, const IconLookup& icons)
{
    const qreal w = size.width();
    const qreal h = size.height();
    if (frame.backdrop.alpha() > 0) {
        // Rounded at the top, square at the bottom.
        const qreal r = std::min({ frame.radius, w / 2, h / 2 });
        QPainterPath backdrop;
        backdrop.moveTo(0, h);
        backdrop.lineTo(0, r);
        backdrop.arcTo(QRectF(0, 0, 2 * r, 2 * r), 180, -90);
        backdrop.lineTo(w - r, 0);
        backdrop.arcTo(QRectF(w - 2 * r, 0, 2 * r, 2 * r), 90, -90);
        backdrop.lineTo(w, h);
        backdrop.closeSubpath();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(frame.backdrop);
        painter.drawPath(backdrop);
        painter.restore();
    }

    const QRectF inner(
        frame.inset.width(), frame.inset.height(), w - 2 * frame.inset.width(), h - 2 * frame.inset.height());
    if (snapshot && !inner.isEmpty()) {
        painter.save();
        painter.translate(inner.topLeft());
        painter.setClipRect(QRectF(QPointF(0, 0), inner.size()));
        if (desktops >= 2) {
            paintContactSheet(painter, *snapshot, inner.size(), iconSize, colours, icons);
        } else {
            const MiniatureLayout layout
                = layoutMiniature(*snapshot, nullptr, Size { inner.width(), inner.height() }, iconSize);
            paintMiniature(painter, layout, colours, icons, QPointF(0, 0));
        }
        painter.restore();
    }

    if (frame.baseline.alpha() > 0)
        painter.fillRect(QRectF(0, h - 1, w, 1), frame.baseline);
}

} // namespace

SnapshotPicture::Ahead SnapshotThumbnail::whole() const
{
    const QSizeF size(width(), height());
    QByteArray look;
    {
        QDataStream out(&look, QIODevice::WriteOnly);
        out << m_backdrop.rgba() << m_baseline.rgba() << m_radius << m_insetX << m_insetY;
    }
    const Frame frame { m_backdrop, m_baseline, m_radius, QSizeF(m_insetX, m_insetY) };
    std::shared_ptr<const WorkspaceSnapshot> shown = snapshot().valid() ? snapshot().shared() : nullptr;
    const int desktops = snapshot().valid() ? snapshot().desktopCount() : 0;
    return Ahead { -3, size, look,
        [frame, shown = std::move(shown), desktops, size, iconSize = iconSize(), colours = colours()](QPainter& painter,
            const IconLookup& icons) { drawWhole(painter, frame, shown, desktops, size, iconSize, colours, icons); } };
}

SnapshotPicture::Ahead SnapshotThumbnail::ahead() const
{
    return whole();
}

QImage SnapshotThumbnail::wholePicture()
{
    const Ahead picture = whole();
    return cachedPicture(
        picture.variant, [this, &picture](QPainter& target) { picture.draw(target, iconLookup()); }, picture.size,
        picture.look);
}

void SnapshotThumbnail::paint(QPainter* painter)
{
    const QImage image = wholePicture();
    if (!image.isNull())
        painter->drawImage(QRectF(0, 0, width(), height()), image);
}

QSGNode* SnapshotThumbnail::updatePaintNode(QSGNode* old, UpdatePaintNodeData* /*data*/)
{
    // Not the painted item's own node (which paints into an image of its own at every change and
    // copies that): the cached picture itself. A new picture comes with a new node, which owns its
    // texture.
    auto* node = static_cast<QSGImageNode*>(old);
    const QImage image = window() ? wholePicture() : QImage();
    if (image.isNull()) {
        delete node;
        m_shownImage = 0;
        return nullptr;
    }
    if (!node || image.cacheKey() != m_shownImage) {
        delete node;
        node = window()->createImageNode();
        node->setTexture(window()->createTextureFromImage(image));
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        m_shownImage = image.cacheKey();
    }
    node->setRect(QRectF(0, 0, width(), height()));
    return node;
}

} // namespace kavelo::ui
