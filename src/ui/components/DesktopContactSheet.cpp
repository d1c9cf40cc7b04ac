#include "ui/components/DesktopContactSheet.h"

#include "engine/model/WorkspaceSnapshot.h"
#include "ui/logic/ContactSheetLayout.h"
#include "ui/logic/MiniatureLayout.h"
#include "ui/theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kavelo::ui {

namespace {

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// A text badge: `text` padded by `padding`, its box placed by `place` from its size.
QRectF badgeRect(const QFont& font, const QString& text, QSizeF padding)
{
    const QFontMetricsF metrics(font);
    return QRectF(0, 0, metrics.horizontalAdvance(text) + 2 * padding.width(), metrics.height() + 2 * padding.height());
}

} // namespace

DesktopContactSheet::DesktopContactSheet(QQuickItem* parent)
    : SnapshotPicture(parent)
{
}

void DesktopContactSheet::paint(QPainter* painter)
{
    if (!snapshot().valid())
        return;
    paintCached(painter, 0, [this](QPainter& target) {
        paintContactSheet(target, snapshot().get(), QSizeF(width(), height()), iconSize(), colours(), iconLookup());
    });
}

void paintContactSheet(QPainter& target, const WorkspaceSnapshot& snapshot, QSizeF size, qreal iconSize,
    const PictureColours& colours, const IconLookup& icons)
{
    QPainter* painter = &target;
    painter->save();
    const ContactSheetLayout sheet = layoutContactSheet(snapshot, Size { size.width(), size.height() }, iconSize);
    painter->setRenderHint(QPainter::Antialiasing);

    const QFont labelFont = Theme::systemFont(8, QFont::Medium);
    for (const ContactCell& cell : sheet.cells) {
        if (cell.rect.isEmpty())
            continue;
        const DesktopSnapshot& desktop = (*snapshot.desktops)[cell.desktop];
        const MiniatureLayout miniature
            = layoutMiniature(snapshot, &desktop, Size { cell.rect.width(), cell.rect.height() }, cell.iconSize);
        paintMiniature(*painter, miniature, colours, icons, QPointF(cell.rect.minX(), cell.rect.minY()));

        if (cell.label.empty())
            continue;
        const QString text = QString::fromStdString(cell.label);
        QRectF box = badgeRect(labelFont, text, QSizeF(3, 2));
        box.moveTopRight(QPointF(cell.rect.maxX() - 3, cell.rect.minY() + 3));
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(colours.surface, 0.88));
        painter->drawRoundedRect(box, 3, 3);
        painter->setFont(labelFont);
        painter->setPen(colours.label);
        painter->drawText(box, Qt::AlignCenter, text);
    }

    if (sheet.unplaced > 0) {
        const QFont font = Theme::systemFont(8.5, QFont::Medium);
        const QString text = QStringLiteral("%1 unplaced").arg(sheet.unplaced);
        QRectF box = badgeRect(font, text, QSizeF(5, 3));
        box.moveBottomLeft(QPointF(4, size.height() - 4));
        painter->setBrush(withAlpha(colours.surface, 0.94));
        painter->setPen(QPen(colours.hairline, 1));
        painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
        painter->setFont(font);
        painter->setPen(colours.label);
        painter->drawText(box, Qt::AlignCenter, text);
    }
    if (sheet.overflow > 0) {
        const QFont font = Theme::systemFont(8.5, QFont::DemiBold);
        const QString text = QStringLiteral("+%1").arg(sheet.overflow);
        QRectF box = badgeRect(font, text, QSizeF(0, 0));
        box.moveTopRight(QPointF(size.width() - 4, 4));
        painter->setFont(font);
        painter->setPen(colours.label);
        painter->drawText(box, Qt::AlignCenter, text);
    }
    painter->restore();
}

} // namespace kavelo::ui
