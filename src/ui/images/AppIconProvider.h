#pragma once

#include "base/Url.h"

#include <QHash>
#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>
#include <QUrl>
#include <memory>
#include <mutex>
#include <optional>

namespace kavelo::platform {
class Launching;
}

namespace kavelo::ui {

// "image://appicon/<bundle identifier>" or "image://appicon/<bundle identifier>/<location>" (the
// application's bundle location, percent-encoded): the icon of an application; with
// "?desaturated" at the end, the same icon in greys. The first icon found for a bundle identifier
// is kept for the life of the provider and answers every later request for it, whatever location
// comes with it. The icon is the icon file of the given location, else of the location installed
// for the bundle identifier, else the generic application icon. A drawing (SVG) is drawn at the
// size asked for, not drawn large and scaled down: a card's icons cost a fraction of a
// millisecond, not milliseconds. Lookups go through the platform's launching facility, so
// requests are made on the main thread (synchronous image loading).
class AppIconProvider final : public QQuickImageProvider {
public:
    // `launching` may be null (no applications installed): every icon is the generic one.
    explicit AppIconProvider(platform::Launching* launching);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
    // The address of the icon of `bundleIdentifier` at `location` (may be empty), in greys when
    // `desaturated`.
    static QUrl address(const QString& bundleIdentifier, const QString& location, bool desaturated);

    // The cached (or newly found and cached) icon, drawn to fit `pixels` (its aspect kept); with
    // no size, at its own size (a drawing at 256 × 256).
    QImage icon(const QString& bundleIdentifier, const std::optional<Url>& location, QSize pixels = {});
    static QImage genericIcon();
    // How many icons have been found so far: a drawing made with fewer may show generic icons
    // that are known now.
    qsizetype known();

    // A drawing read and parsed once, drawn at every size asked for (one at a time).
    struct Drawing;
    // An icon as read from its file: a raster image, or a drawing to draw at any size.
    struct Source {
        QImage image;
        std::shared_ptr<Drawing> drawing;
    };

private:
    std::shared_ptr<const Source> source(const QString& bundleIdentifier, const std::optional<Url>& location);
    std::shared_ptr<const Source> find(const QString& bundleIdentifier, const std::optional<Url>& location);

    platform::Launching* m_launching;
    std::mutex m_mutex;
    QHash<QString, std::shared_ptr<const Source>> m_sources;
    // What was drawn, by bundle identifier and size.
    QHash<QString, QImage> m_drawn;
};

// The image in greys (its luminance), with its transparency kept.
QImage desaturated(const QImage& image);

// Reads an image file: SVG through the SVG renderer at 256 × 256, anything else as a raster
// image. A null image when the file cannot be read.
QImage readIconFile(const QString& path);

} // namespace kavelo::ui
