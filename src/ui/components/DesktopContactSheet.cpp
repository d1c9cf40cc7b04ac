#include "ui/components/DesktopContactSheet.h"

#include "engine/model/WorkspaceSnapshot.h"
#include "ui/logic/ContactSheetLayout.h"
#include "ui/logic/MiniatureLayout.h"
#include "ui/theme/Theme.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <memory>

namespace kavelo::ui {

namespace {

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// A badge's text, shaped once: measured for the badge's box and drawn centred in it, as
// QPainter::drawText(box, Qt::AlignCenter, text) draws it (the same pixels), without shaping it
// again.
class BadgeText {
public:
    BadgeText(const QString& text, const QFont& font)
        : m_layout(text, font)
    {
        m_layout.beginLayout();
        m_line = m_layout.createLine();
        m_layout.endLayout();
        m_line.setPosition(QPointF(0, 0));
    }

    // The box of the text padded by `padding`, at the origin.
    QRectF box(QSizeF padding) const
    {
        return QRectF(0, 0, m_line.naturalTextWidth() + 2 * padding.width(),
            QFontMetricsF(m_layout.font()).height() + 2 * padding.height());
    }

    // Draws the text centred in `box` with the painter's pen.
    void draw(QPainter& painter, const QRectF& box) const
    {
        const qreal x = box.x() + (box.width() - m_line.horizontalAdvance()) / 2;
        const qreal y = box.y() + (box.height() - (m_line.ascent() + m_line.descent())) / 2;
        m_line.draw(&painter, QPointF(x, y));
    }

private:
    QTextLayout m_layout;
    QTextLine m_line;
};

// The desktops' badge of `text` in `font`, shaped once per thread (Qt's fonts are per thread):
// the same few ("Desktop 1", "D2") come back in picture after picture. Past a bound on those
// remembered they are shaped afresh.
std::shared_ptr<const BadgeText> desktopBadge(const QString& text, const QFont& font)
{
    constexpr qsizetype remembered = 256;
    thread_local QHash<QFont, QHash<QString, std::shared_ptr<const BadgeText>>> shaped;
    auto& texts = shaped[font];
    if (const auto known = texts.constFind(text); known != texts.cend())
        return *known;
    if (texts.size() >= remembered)
        texts.clear();
    auto badge = std::make_shared<const BadgeText>(text, font);
    texts.insert(text, badge);
    return badge;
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
        const auto label = desktopBadge(QString::fromStdString(cell.label), labelFont);
        QRectF box = label->box(QSizeF(3, 2));
        box.moveTopRight(QPointF(cell.rect.maxX() - 3, cell.rect.minY() + 3));
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(colours.surface, 0.88));
        painter->drawRoundedRect(box, 3, 3);
        painter->setPen(colours.label);
        label->draw(*painter, box);
    }

    if (sheet.unplaced > 0) {
        const BadgeText unplaced(
            QStringLiteral("%1 unplaced").arg(sheet.unplaced), Theme::systemFont(8.5, QFont::Medium));
        QRectF box = unplaced.box(QSizeF(5, 3));
        box.moveBottomLeft(QPointF(4, size.height() - 4));
        painter->setBrush(withAlpha(colours.surface, 0.94));
        painter->setPen(QPen(colours.hairline, 1));
        painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
        painter->setPen(colours.label);
        unplaced.draw(*painter, box);
    }
    if (sheet.overflow > 0) {
        const BadgeText overflow(QStringLiteral("+%1").arg(sheet.overflow), Theme::systemFont(8.5, QFont::DemiBold));
        QRectF box = overflow.box(QSizeF(0, 0));
        box.moveTopRight(QPointF(size.width() - 4, 4));
        painter->setPen(colours.label);
        overflow.draw(*painter, box);
    }
    painter->restore();
}

} // namespace kavelo::ui
