#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// Tells when the layout of the window's next frame has run: `request()` asks, and `laidOut` comes
// once, in that frame, after the items laid out before it (a grid's cells made and let go) and
// before the frame is drawn. Asked for outside a window, it comes in the first frame of the window
// it is put in. It draws nothing.
class AfterLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AfterLayout(QQuickItem* parent = nullptr);

    Q_INVOKABLE void request() { polish(); }

signals:
    void laidOut();

protected:
    void updatePolish() override { emit laidOut(); }
};

} // namespace kavelo::ui
