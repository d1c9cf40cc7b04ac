/*
 * Paints one display of the model's picture and turns mouse input into model actions. layout() is
 * the single source of geometry. paint, itemPoint and the mouse handlers each recompute it from
 * the current picture, so drawing and hit-testing agree. Every display shares a scale chosen from
 * the tallest display. A press hits either a minimized-window chip or the front-most window under
 * the cursor. Moves and the release convert the cursor offset back to global points and drag that
 * window.
 */
#include "platform/sim/view/SimDisplayView.h"

#include "platform/sim/view/SimDesktopModel.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kavelo::simview {

namespace {

// chipStrip is the height kept below the display for chips; layout() stays empty unless the item
// is taller than this.
constexpr double chipStrip = 28; // room below the display for minimized windows
constexpr double chipWidth = 150;
constexpr double chipHeight = 20;
constexpr double titleHeight = 16;

QRectF toQRect(const Rect& rect)
{
    return QRectF(rect.minX(), rect.minY(), rect.width(), rect.height());
}

QString caption(const WindowPicture& window)
{
    QString text = QString::fromStdString(window.application);
    if (!window.title.empty())
        text += QStringLiteral(" — ") + QString::fromStdString(window.title);
    return text;
}

// This returns null when there is no model or the index is out of range, and then layout and paint
// draw nothing.
const DisplayPicture* displayOf(const SimDesktopModel* model, int index)
{
    if (!model || index < 0 || index >= int(model->picture().displays.size()))
        return nullptr;
    return &model->picture().displays[std::size_t(index)];
}

const WindowPicture* windowOf(const DisplayPicture& display, std::uint32_t number)
{
    const auto it = std::find_if(
        display.windows.begin(), display.windows.end(), [&](const WindowPicture& w) { return w.number == number; });
    return it == display.windows.end() ? nullptr : &*it;
}

} // namespace

SimDisplayView::SimDisplayView(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
}

void SimDisplayView::setModel(SimDesktopModel* model)
{
    if (m_model == model)
        return;
    // The old connection is dropped first, so a replaced model's changed signal no longer repaints
    // this item.
    disconnect(m_connection);
    m_model = model;
    if (m_model)
        m_connection = connect(m_model, &SimDesktopModel::changed, this, [this] { update(); });
    emit modelChanged();
    update();
}

void SimDisplayView::setDisplayIndex(int index)
{
    if (m_displayIndex == index)
        return;
    m_displayIndex = index;
    emit displayIndexChanged();
    update();
}

SimDisplayView::Layout SimDisplayView::layout() const
{
    Layout out;
    const auto* display = displayOf(m_model, m_displayIndex);
    // An empty layout has scale 0, which paint takes as "draw nothing".
    if (!display || display->frame.isEmpty() || width() <= 0 || height() <= chipStrip)
        return out;
    const QRectF frame = toQRect(display->frame);
    // Every display at the same scale: the tallest one fills the height.
    double tallest = 0;
    for (const auto& each : m_model->picture().displays)
        tallest = std::max(tallest, each.frame.height());
    // For example, an 800×600 item, a 1440×900 display and a tallest display 1080 high give
    // min(800/1440 ≈ 0.556, 572/1080 ≈ 0.530) = 0.530, so the display is drawn about 763×477.
    out.scale = std::min(width() / frame.width(), (height() - chipStrip) / tallest);
    out.origin = frame.topLeft();
    out.screen = QRectF(0, 0, frame.width() * out.scale, frame.height() * out.scale);
    // Chips sit in one row 6 px below the display, each 156 px to the right of the previous one.
    double chipX = out.screen.left();
    for (const auto& window : display->windows) {
        if (window.hidden)
            continue; // a hidden application's windows are off screen, minimized ones too
        if (window.minimized) {
            out.minimized.push_back({ window.number, QRectF(chipX, out.screen.bottom() + 6, chipWidth, chipHeight) });
            chipX += chipWidth + 6;
            continue;
        }
        const QRectF global = toQRect(window.frame);
        // The position is the offset from the display's top-left in global points, times the
        // scale: a window at x 1540 on a display starting at 1440, at scale 0.5, is drawn at x 50.
        const QRectF rect((global.left() - frame.left()) * out.scale + out.screen.left(),
            (global.top() - frame.top()) * out.scale + out.screen.top(), global.width() * out.scale,
            global.height() * out.scale);
        // The title bar is 16 px high, or the whole window if that is shorter. The button is at
        // most 10 px, shrinks with the bar, and sits 4 px from its right end.
        const QRectF bar(rect.topLeft(), QSizeF(rect.width(), std::min(titleHeight, rect.height())));
        const double button = std::min(10.0, bar.height() - 4);
        out.windows.push_back({ window.number, rect, bar,
            QRectF(bar.right() - button - 4, bar.center().y() - button / 2, button, button) });
    }
    return out;
}

QPointF SimDisplayView::itemPoint(double x, double y) const
{
    // This uses the same layout as paint, so the point matches the drawing; with an empty layout
    // every point maps to (0, 0).
    const Layout l = layout();
    return QPointF((x - l.origin.x()) * l.scale + l.screen.left(), (y - l.origin.y()) * l.scale + l.screen.top());
}

void SimDisplayView::paint(QPainter* painter)
{
    const auto* display = displayOf(m_model, m_displayIndex);
    const Layout l = layout();
    if (!display || l.scale <= 0)
        return;
    QFont font = painter->font();
    font.setPixelSize(11);
    painter->setFont(font);
    const QFontMetricsF metrics(font);

    // The display, its menu bar and its Dock.
    painter->setPen(QColor(0x8a, 0x94, 0x9e));
    painter->setBrush(QColor(0xd8, 0xe0, 0xe8));
    painter->drawRect(l.screen);
    const QRectF visible = toQRect(display->visibleFrame);
    const QRectF frame = toQRect(display->frame);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0xf4, 0xf5, 0xf6));
    // The menu bar height is the gap between the visible frame's top and the frame's top, scaled.
    painter->drawRect(
        QRectF(l.screen.left(), l.screen.top(), l.screen.width(), (visible.top() - frame.top()) * l.scale));
    // Only a Dock at the bottom edge is drawn: the gap between the visible frame's bottom and the
    // frame's bottom.
    if (visible.bottom() < frame.bottom()) {
        const double dockHeight = (frame.bottom() - visible.bottom()) * l.scale;
        painter->setBrush(QColor(0xb8, 0xc1, 0xca));
        painter->drawRect(QRectF(l.screen.left(), l.screen.bottom() - dockHeight, l.screen.width(), dockHeight));
    }

    painter->save();
    // The clip cuts windows at the display's edge; chips are drawn after restore, outside it.
    painter->setClipRect(l.screen);
    // Windows are painted in the layout's back-to-front order, so later ones cover earlier ones.
    for (const auto& box : l.windows) {
        const auto* window = windowOf(*display, box.number);
        painter->setPen(QColor(0x5f, 0x69, 0x73));
        painter->setBrush(QColor(0xff, 0xff, 0xff));
        painter->drawRect(box.rect);
        painter->setBrush(window->fullscreen ? QColor(0xd6, 0xe6, 0xf5) : QColor(0xe9, 0xec, 0xef));
        painter->drawRect(box.titleBar);
        painter->setBrush(QColor(0xf2, 0xb8, 0x4b));
        painter->drawEllipse(box.minimizeButton);
        QString text = caption(*window);
        if (window->fullscreen)
            text = tr("Full screen") + QStringLiteral(" · ") + text;
        const QRectF textArea = box.titleBar.adjusted(4, 0, -(box.minimizeButton.width() + 8), 0);
        painter->setPen(QColor(0x20, 0x24, 0x28));
        painter->drawText(
            textArea, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(text, Qt::ElideRight, textArea.width()));
    }
    painter->restore();

    for (const auto& chip : l.minimized) {
        const auto* window = windowOf(*display, chip.number);
        painter->setPen(QColor(0x8a, 0x94, 0x9e));
        painter->setBrush(QColor(0xee, 0xf0, 0xf2));
        painter->drawRoundedRect(chip.rect, 4, 4);
        const QString text = tr("Minimized") + QStringLiteral(" · ") + caption(*window);
        const QRectF textArea = chip.rect.adjusted(6, 0, -6, 0);
        painter->setPen(QColor(0x20, 0x24, 0x28));
        painter->drawText(
            textArea, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(text, Qt::ElideRight, textArea.width()));
    }
}

void SimDisplayView::mousePressEvent(QMouseEvent* event)
{
    const auto* display = displayOf(m_model, m_displayIndex);
    const Layout l = layout();
    const QPointF at = event->position();
    // Every press drops any earlier drag.
    m_drag.reset();
    if (!display) {
        event->ignore();
        return;
    }
    // Chips are tested before windows; they lie below the display rect.
    for (const auto& chip : l.minimized) {
        if (chip.rect.contains(at)) {
            m_model->unminimize(chip.number);
            event->accept();
            return;
        }
    }
    // The walk goes front to back, so the topmost window under the cursor takes the click. A click
    // on a full-screen window is accepted but starts no drag.
    for (auto it = l.windows.rbegin(); it != l.windows.rend(); ++it) {
        if (!it->rect.contains(at))
            continue;
        if (it->minimizeButton.contains(at)) {
            m_model->minimize(it->number);
        } else if (const auto* window = windowOf(*display, it->number); window && !window->fullscreen) {
            // The press point, the window's global origin and the current scale are kept, so later
            // moves are measured from the press.
            m_drag = Drag { it->number, at, QPointF(window->frame.minX(), window->frame.minY()), l.scale };
        }
        event->accept();
        return;
    }
    event->ignore();
}

void SimDisplayView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without a drag started by a press do nothing.
    if (!m_drag || !m_model)
        return;
    // Pressed at (100, 100) and now at (130, 90) at scale 0.5 gives (60, -20) points; a window
    // origin of (200, 300) is dragged to (260, 280), rounded to whole points.
    const QPointF moved = (event->position() - m_drag->pressed) / m_drag->scale;
    m_model->dragWindow(
        m_drag->number, std::round(m_drag->origin.x() + moved.x()), std::round(m_drag->origin.y() + moved.y()));
}

void SimDisplayView::mouseReleaseEvent(QMouseEvent* event)
{
    // The release position is sent once more, so the window ends where the button was let go; then
    // the drag ends.
    if (m_drag)
        mouseMoveEvent(event);
    m_drag.reset();
}

} // namespace kavelo::simview
