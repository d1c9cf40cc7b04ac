/*
 * Draws a laid-out miniature with QPainter. Plates come first, then each card with its two-layer
 * shadow, surface, tinted top strip, border and icon, so later cards cover earlier ones. Helpers
 * turn layout rectangles into QRectF moved by the offset, scale a colour's alpha and build a path
 * rounded only at the top. The painter's state is saved on entry and restored at the end, so the
 * caller's pen, brush and hints come back unchanged.
 */
#include "ui/components/MiniaturePainter.h"

#include "ui/logic/MiniatureLayout.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace kavelo::ui {

namespace {

QRectF toQt(const Rect& r, const QPointF& offset)
{
    return QRectF(r.minX() + offset.x(), r.minY() + offset.y(), r.width(), r.height());
}

QColor withAlpha(QColor colour, qreal alpha)
{
    // Scales the colour's own alpha rather than replacing it: a tint at alpha 0.8 drawn at 0.85
    // ends at 0.68.
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

// A rounded rectangle whose top corners are rounded and whose bottom corners are square.
QPainterPath topRounded(const QRectF& r, qreal radius)
{
    QPainterPath path;
    // Clamped to half the width so the two top arcs do not overlap, and to the height since only
    // the top is rounded. A strip 1.5 high with radius 2.5 gets arcs of 1.5.
    const qreal rr = std::min({ radius, r.width() / 2, r.height() });
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + rr);
    path.arcTo(QRectF(r.left(), r.top(), 2 * rr, 2 * rr), 180, -90);
    path.lineTo(r.right() - rr, r.top());
    path.arcTo(QRectF(r.right() - 2 * rr, r.top(), 2 * rr, 2 * rr), 90, -90);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

} // namespace

void paintMiniature(QPainter& painter, const MiniatureLayout& layout, const PictureColours& colours,
    const IconLookup& icons, const QPointF& offset)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    for (const Rect& plate : layout.plates) {
        const QRectF r = toQt(plate, offset);
        // A plate with no area is skipped rather than drawn as a stray outline.
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.canvas);
        painter.drawRoundedRect(r, 3, 3);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colours.hairline, 1));
        // Inset by half a point so the 1-point hairline falls inside the plate's edge.
        painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    }

    for (const MiniatureCard& card : layout.cards) {
        const QRectF r = toQt(card.rect, offset);
        // Shadow: black at 10 %, about 1.5 points soft, 1 point down.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 13));
        // Each shadow layer is about 5 % black. The wider one gives the soft edge, and where both
        // overlap they add up.
        painter.drawRoundedRect(r.translated(0, 1).adjusted(-0.75, -0.75, 0.75, 0.75), 3.25, 3.25);
        painter.setBrush(QColor(0, 0, 0, 13));
        painter.drawRoundedRect(r.translated(0, 1), 2.5, 2.5);
        // Card, strip and border.
        painter.setBrush(colours.surface);
        painter.drawRoundedRect(r, 2.5, 2.5);
        painter.setBrush(withAlpha(colours.tint, 0.85));
        painter.drawPath(topRounded(QRectF(r.left(), r.top(), r.width(), card.stripHeight), 2.5));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withAlpha(colours.tint, 0.55), 0.6));
        painter.drawRoundedRect(r.adjusted(0.3, 0.3, -0.3, -0.3), 2.2, 2.2);

        // No icon without a lookup; an application the lookup has no image for shows none.
        if (card.showsIcon && icons) {
            const QImage icon = icons(card.application);
            if (!icon.isNull()) {
                // The hint stays on for the later cards too, until the restore at the end.
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(QRectF(card.iconOrigin.x + offset.x(), card.iconOrigin.y + offset.y(),
                                      layout.iconSize, layout.iconSize),
                    icon);
            }
        }
    }
    painter.restore();
}

} // namespace kavelo::ui
