#pragma once

#include <QImage>
#include <QQuickImageProvider>

namespace kavelo::ui {

class SymbolImageProvider;

// "image://brand/kavelo": the program's brand image: the "BrandIcon.png" resource when the build
// carries one, else the application's own window icon, else the built-in drawing.
// "image://brand/menubar/<colour>": the menu-bar glyph, 18 × 18 unless another size is asked for:
// the "MenuBarIcon.svg" resource when the build carries one, else the "macwindow.on.rectangle"
// symbol, drawn in `colour` like a template image.
class BrandImageProvider final : public QQuickImageProvider {
public:
    explicit BrandImageProvider(SymbolImageProvider& symbols);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    static QImage brandImage();
    QImage menuBarGlyph(const QColor& colour, QSize size);

private:
    SymbolImageProvider& m_symbols;
};

} // namespace kavelo::ui
