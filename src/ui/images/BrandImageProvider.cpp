/*
 * Serves the brand images to QML. An id starting with "menubar" gets a menu-bar glyph in the
 * colour named after its first '/'. The glyph is drawn from an SVG asset with its colour
 * substituted, or, without that asset, from the SymbolImageProvider. Any other id gets the brand
 * image, scaled to the requested size when one is given.
 */
#include "ui/images/BrandImageProvider.h"

#include "ui/images/AppIconProvider.h"
#include "ui/images/SymbolImageProvider.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

namespace kavelo::ui {

BrandImageProvider::BrandImageProvider(SymbolImageProvider& symbols)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_symbols(symbols)
{
}

QImage BrandImageProvider::brandImage()
{
    // Built once and kept: the bundled PNG, else the window icon at 256 × 256, else the SVG
    // through readIconFile.
    static const QImage image = [] {
        if (QImage resource(QStringLiteral(":/kavelo/brand/BrandIcon.png")); !resource.isNull())
            return resource;
        if (const QIcon icon = QGuiApplication::windowIcon(); !icon.isNull())
            return icon.pixmap(QSize(256, 256)).toImage();
        return readIconFile(QStringLiteral(":/kavelo/images/kavelo.svg"));
    }();
    return image;
}

QImage BrandImageProvider::menuBarGlyph(const QColor& colour, QSize size)
{
    const QString asset = QStringLiteral(":/kavelo/brand/MenuBarIcon.svg");
    if (QFile::exists(asset)) {
        QFile file(asset);
        if (file.open(QIODevice::ReadOnly)) {
            QByteArray svg = file.readAll();
            // Each "currentColor" in the SVG becomes the colour as "#rrggbb", so its alpha is
            // dropped.
            svg.replace("currentColor", colour.name(QColor::HexRgb).toLatin1());
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            QSvgRenderer(svg).render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
            return image;
        }
    }
    // Used when the asset is missing or cannot be opened.
    return m_symbols.render(QStringLiteral("macwindow.on.rectangle"), colour, size);
}

QImage BrandImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QImage image;
    if (id.startsWith(QStringLiteral("menubar"))) {
        // The second '/'-separated field: "menubar/ff0000" gives "ff0000", tried as "#ff0000".
        const QString colourText = id.section(QLatin1Char('/'), 1, 1);
        QColor colour
            = QColor::fromString(colourText.isEmpty() ? QStringLiteral("black") : QStringLiteral("#") + colourText);
        // Tried again without '#', so colour names such as "white" also work.
        if (!colour.isValid())
            colour = QColor::fromString(colourText);
        if (!colour.isValid())
            colour = Qt::black;
        // 18 × 18 when no usable size is asked for.
        image
            = menuBarGlyph(colour, requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(18, 18));
    } else {
        image = brandImage();
        if (requestedSize.isValid() && !requestedSize.isEmpty())
            image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (size)
        *size = image.size();
    return image;
}

} // namespace kavelo::ui
