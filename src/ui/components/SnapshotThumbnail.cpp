/*
 * A thumbnail that draws a snapshot with its backdrop and baseline as one cached picture, and
 * shows that picture directly in a scene-graph image node. wholePicture writes the frame settings
 * into the look bytes and asks SnapshotPicture::cachedPicture to run drawWhole at the item's size;
 * paint and updatePaintNode both go through it. Each setter stores its value, emits its signal and
 * calls update, so the picture is looked up again under its new key.
 */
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
    // The signal comes through a member pointer, so the three frame setters share this one body.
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

void SnapshotThumbnail::drawWhole(QPainter& painter, QSizeF size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    if (m_backdrop.alpha() > 0) {
        // Rounded at the top, square at the bottom.
        const qreal r = std::min({ m_radius, w / 2, h / 2 });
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
        painter.setBrush(m_backdrop);
        painter.drawPath(backdrop);
        painter.restore();
    }

    // Insets come off both sides. When they take the whole size, the rectangle is empty and only
    // the backdrop and baseline are drawn.
    const QRectF inner(m_insetX, m_insetY, w - 2 * m_insetX, h - 2 * m_insetY);
    if (snapshot().valid() && !inner.isEmpty()) {
        const WorkspaceSnapshot& shown = snapshot().get();
        painter.save();
        painter.translate(inner.topLeft());
        // The clip keeps cards and icons inside the inset area.
        painter.setClipRect(QRectF(QPointF(0, 0), inner.size()));
        // Two or more desktops draw a contact sheet; one draws a single miniature at origin zero,
        // since the painter is already moved to the inset corner.
        if (snapshot().desktopCount() >= 2) {
            paintContactSheet(painter, shown, inner.size(), iconSize(), colours(), iconLookup());
        } else {
            const MiniatureLayout layout
                = layoutMiniature(shown, nullptr, Size { inner.width(), inner.height() }, iconSize());
            paintMiniature(painter, layout, colours(), iconLookup(), QPointF(0, 0));
        }
        painter.restore();
    }

    if (m_baseline.alpha() > 0)
        painter.fillRect(QRectF(0, h - 1, w, 1), m_baseline);
}

QImage SnapshotThumbnail::wholePicture()
{
    const QSizeF size(width(), height());
    QByteArray look;
    {
        QDataStream out(&look, QIODevice::WriteOnly);
        out << m_backdrop.rgba() << m_baseline.rgba() << m_radius << m_insetX << m_insetY;
    }
    // The fixed variant and the look bytes key this drawing in the shared cache. Any change of
    // backdrop, baseline, radius or insets gives a new key, so an old picture is not reused.
    return cachedPicture(
        -3, [this, size](QPainter& target) { drawWhole(target, size); }, size, look);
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
    // Without a window there is nothing to create a texture with, so no node is kept.
    const QImage image = window() ? wholePicture() : QImage();
    if (image.isNull()) {
        delete node;
        // Reset so the next image found always gets a new node.
        m_shownImage = 0;
        return nullptr;
    }
    // A picture served again from the cache keeps its cacheKey, so the texture is reused. A new
    // picture gets a new node, whose texture it owns and frees.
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
