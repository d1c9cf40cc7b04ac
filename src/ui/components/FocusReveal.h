#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// Keeps the control the keyboard focus reaches inside a scrolled view in sight: when the active
// focus of the view's window moves to an item of `flickable`'s content that Tab reaches, the view
// scrolls the least that shows it with `margin` clear around it (Scrolling::scrollToShow). The
// focus that falls back to something Tab does not reach (a pane, a delegate, the view itself)
// moves nothing.
class FocusReveal : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A Flickable (a ListView, a GridView): its contentItem, contentY, originY, contentHeight and
    // margins are read.
    Q_PROPERTY(QQuickItem* flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)

public:
    using QObject::QObject;

    QQuickItem* flickable() const { return m_flickable; }
    void setFlickable(QQuickItem* flickable);
    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);

    // Scrolls the view to `item` when it is a control of its content that Tab reaches.
    Q_INVOKABLE void reveal(QQuickItem* item);

signals:
    void flickableChanged();
    void marginChanged();

private:
    void followWindow();

    QPointer<QQuickItem> m_flickable;
    QMetaObject::Connection m_windowConnection;
    QMetaObject::Connection m_focusConnection;
    qreal m_margin = 8;
};

} // namespace kavelo::ui
