/*
 * Turns "colour/name" image requests into SVG symbols drawn at a requested size. The colour text
 * is parsed, a missing dimension is filled in, the SVG's "currentColor" is replaced by the colour,
 * and the result is rendered into a transparent image. A name with no resource gets a
 * rounded-square placeholder instead. The set of names already reported is guarded by a mutex, so
 * each missing name is logged only once.
 */
#include "ui/images/SymbolImageProvider.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPainter>
#include <QSvgRenderer>

namespace kavelo::ui {

Q_LOGGING_CATEGORY(symbolsLog, "kavelo.ui.symbols")

namespace {

QString resourcePath(const QString& name)
{
    return QStringLiteral(":/kavelo/symbols/") + name + ".svg";
}

QColor parseColour(const QString& text)
{
    // Six or eight hex digits get a "#" in front and are read as "rrggbb" or "aarrggbb", so
    // "ff0000" gives red. Any other text, such as "red", goes to QColor as it is.
    const bool hex = !text.isEmpty() && (text.size() == 6 || text.size() == 8)
        && std::all_of(text.begin(), text.end(), [](QChar c) { return std::isxdigit(c.unicode()) != 0; });
    QColor colour = hex ? QColor::fromString(QStringLiteral("#") + text) : QColor::fromString(text);
    // Empty or unreadable colour text falls back to black.
    return colour.isValid() ? colour : QColor(Qt::black);
}

} // namespace

SymbolImageProvider::SymbolImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

bool SymbolImageProvider::exists(const QString& name)
{
    return QFile::exists(resourcePath(name));
}

QImage SymbolImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QString colourText = slash < 0 ? QString() : id.left(slash);
    const QString name = slash < 0 ? id : id.mid(slash + 1);
    QSize wanted = requestedSize;
    // A missing dimension copies the other one, so 0 × 32 becomes 32 × 32. When neither dimension
    // is given, the image is 24 × 24.
    if (wanted.width() <= 0 && wanted.height() <= 0)
        wanted = QSize(24, 24);
    else if (wanted.width() <= 0)
        wanted.setWidth(wanted.height());
    else if (wanted.height() <= 0)
        wanted.setHeight(wanted.width());
    QImage image = render(name, parseColour(colourText), wanted);
    if (size)
        *size = image.size();
    return image;
}

QImage SymbolImageProvider::render(const QString& name, const QColor& colour, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QFile file(resourcePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_reported.contains(name)) {
                m_reported.insert(name);
                qCInfo(symbolsLog) << "no symbol named" << name << "; drawing a placeholder";
            }
        }
        // A neutral placeholder: a rounded square outline in the colour, half strength.
        QPen pen(colour);
        pen.setWidthF(std::max(1.0, size.width() / 12.0));
        painter.setPen(pen);
        painter.setOpacity(0.5);
        const qreal inset = size.width() / 6.0;
        painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(inset, inset, -inset, -inset),
            size.width() / 8.0, size.width() / 8.0);
        return image;
    }

    QByteArray svg = file.readAll();
    // Only the RGB part goes into the SVG, so the colour's alpha is applied through the painter's
    // opacity instead.
    svg.replace("currentColor", colour.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    painter.setOpacity(colour.alphaF());
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

} // namespace kavelo::ui
