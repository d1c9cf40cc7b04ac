#pragma once

#include <QColor>
#include <functional>

class QImage;
class QPainter;
class QPointF;

namespace kavelo {
struct WorkspaceSnapshot;
}

namespace kavelo::ui {

struct MiniatureLayout;

// The colours a snapshot drawing takes from the theme, and the tint of its windows.
struct PictureColours {
    QColor canvas;
    QColor surface;
    QColor hairline;
    QColor label; // texts of badges and labels
    QColor tint;
};

// The application icon for (application index) of the snapshot being drawn.
using IconLookup = std::function<QImage(std::size_t application)>;

// Paints one miniature laid out by layoutMiniature, at `offset` in the painter's coordinates:
// plates, then window cards (surface, tinted strip, tinted border, a soft shadow), then icons.
void paintMiniature(QPainter& painter, const MiniatureLayout& layout, const PictureColours& colours,
    const IconLookup& icons, const QPointF& offset);

} // namespace kavelo::ui
