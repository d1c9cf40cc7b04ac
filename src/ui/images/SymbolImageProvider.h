#pragma once

#include <QColor>
#include <QImage>
#include <QQuickImageProvider>
#include <QSet>
#include <QString>
#include <mutex>

namespace kavelo::ui {

// "image://symbol/<colour>/<name>": the symbol `name` drawn in `colour` (hex digits without "#",
// "rrggbb" or "aarrggbb", or a colour name). The symbols are SVG files whose "currentColor" is
// replaced by the colour, so a symbol looks the same in every renderer. An unknown name draws a
// neutral placeholder and is logged once.
class SymbolImageProvider final : public QQuickImageProvider {
public:
    SymbolImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The symbol at `size` pixels in `colour`; the placeholder for an unknown name.
    QImage render(const QString& name, const QColor& colour, QSize size);
    static bool exists(const QString& name);

private:
    std::mutex m_mutex;
    QSet<QString> m_reported;
};

} // namespace kavelo::ui
