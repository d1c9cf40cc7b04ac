#pragma once

#include <QPointF>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace kavelo::simview {

class SimDesktopModel;

// One display of the simulated desktop drawn at scale: the menu bar and Dock areas, the windows
// of the desktop it shows (application name and title, a minimize button, a full-screen mark),
// and below it the minimized windows; hidden applications' windows are not shown. A person drags a window by any part
// of it, minimizes it with its button and brings a minimized one back by clicking it.
class SimDisplayView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavelo::simview::SimDesktopModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int displayIndex READ displayIndex WRITE setDisplayIndex NOTIFY displayIndexChanged)

public:
    // Where things are drawn, in the item's coordinates.
    struct WindowBox {
        std::uint32_t number = 0;
        QRectF rect;
        QRectF titleBar;
        QRectF minimizeButton;
    };
    struct Chip {
        std::uint32_t number = 0;
        QRectF rect;
    };
    struct Layout {
        double scale = 0; // item pixels per point
        QRectF screen; // the display
        QPointF origin; // the display's top left in global points
        std::vector<WindowBox> windows; // back to front, minimized and hidden ones left out
        std::vector<Chip> minimized;
    };

    explicit SimDisplayView(QQuickItem* parent = nullptr);

    SimDesktopModel* model() const { return m_model; }
    void setModel(SimDesktopModel* model);
    int displayIndex() const { return m_displayIndex; }
    void setDisplayIndex(int index);

    Layout layout() const;
    // Where a point of the display (global points) is drawn.
    Q_INVOKABLE QPointF itemPoint(double x, double y) const;

    void paint(QPainter* painter) override;

signals:
    void modelChanged();
    void displayIndexChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<SimDesktopModel> m_model;
    int m_displayIndex = 0;
    QMetaObject::Connection m_connection;
    struct Drag {
        std::uint32_t number = 0;
        QPointF pressed; // item coordinates
        QPointF origin; // the window's origin when pressed, global points
        double scale = 1;
    };
    std::optional<Drag> m_drag;
};

} // namespace kavelo::simview
