#include "ui/components/SnapshotThumbnail.h"

#include "engine/model/WorkspaceSnapshot.h"
#include "ui/components/DesktopContactSheet.h"
#include "ui/logic/MiniatureLayout.h"

#include <QPainter>
#include <QPainterPath>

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

void SnapshotThumbnail::paint(QPainter* painter)
{
    const qreal w = width();
    const qreal h = height();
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
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_backdrop);
        painter->drawPath(backdrop);
        painter->restore();
    }

    // The picture alone is cached (as a LayoutThumbnail of its size is): the backdrop and the
    // baseline cost a fill each.
    const QRectF inner(m_insetX, m_insetY, w - 2 * m_insetX, h - 2 * m_insetY);
    if (snapshot().valid() && !inner.isEmpty()) {
        const bool sheet = snapshot().desktopCount() >= 2;
        paintCached(
            painter, sheet ? -2 : -1,
            [this, sheet, size = inner.size()](QPainter& target) {
                const WorkspaceSnapshot& snapshot = this->snapshot().get();
                if (sheet) {
                    paintContactSheet(target, snapshot, size, iconSize(), colours(), iconLookup());
                } else {
                    const MiniatureLayout layout
                        = layoutMiniature(snapshot, nullptr, Size { size.width(), size.height() }, iconSize());
                    paintMiniature(target, layout, colours(), iconLookup(), QPointF(0, 0));
                }
            },
            inner);
    }

    if (m_baseline.alpha() > 0)
        painter->fillRect(QRectF(0, h - 1, w, 1), m_baseline);
}

} // namespace kavelo::ui
