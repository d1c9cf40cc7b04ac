/*
 * Scrolls a Flickable so that the item taking its window's active focus comes into view.
 * setFlickable watches the flickable's window. followWindow connects that window's
 * activeFocusItemChanged to reveal. reveal turns the flickable's properties and the item's
 * rectangle into a new contentY through Scrolling::scrollToShow. Each change of flickable or
 * window first drops the old focus connection, so only one window is followed at a time.
 */
#include "ui/components/FocusReveal.h"

#include "ui/logic/Scrolling.h"

#include <QQuickWindow>

#include <cmath>

namespace kavelo::ui {

void FocusReveal::setFlickable(QQuickItem* flickable)
{
    if (m_flickable == flickable)
        return;
    QObject::disconnect(m_windowConnection);
    m_flickable = flickable;
    if (m_flickable)
        m_windowConnection = connect(m_flickable, &QQuickItem::windowChanged, this, &FocusReveal::followWindow);
    // Runs even for a null flickable, so that the focus connection of the previous window is
    // dropped too.
    followWindow();
    emit flickableChanged();
}

void FocusReveal::setMargin(qreal margin)
{
    if (qFuzzyCompare(m_margin, margin))
        return;
    m_margin = margin;
    emit marginChanged();
}

void FocusReveal::followWindow()
{
    QObject::disconnect(m_focusConnection);
    QQuickWindow* window = m_flickable ? m_flickable->window() : nullptr;
    if (!window)
        return;
    m_focusConnection = connect(
        window, &QQuickWindow::activeFocusItemChanged, this, [this, window] { reveal(window->activeFocusItem()); });
}

void FocusReveal::reveal(QQuickItem* item)
{
    if (!item || !m_flickable || !item->activeFocusOnTab() || !m_flickable->isVisible())
        return;
    auto* content = m_flickable->property("contentItem").value<QQuickItem*>();
    if (!content || !content->isAncestorOf(item))
        return;
    const QRectF span = item->mapRectToItem(content, item->boundingRect());
    const auto number = [this](const char* name) { return m_flickable->property(name).toReal(); };
    const qreal contentY = number("contentY");
    const qreal height = m_flickable->height();
    // The scroll range in contentY. For example, originY 0, topMargin 10, contentHeight 1000,
    // bottomMargin 10 and height 300 give first -10 and last 710.
    const qreal first = number("originY") - number("topMargin");
    const qreal last = number("originY") + number("contentHeight") + number("bottomMargin") - height;
    const qreal wanted = Scrolling::scrollToShow(contentY, height, span.top(), span.bottom(), m_margin, first, last);
    // A move of less than half a point is not written, so focus changes inside a view already in
    // place leave contentY alone.
    if (std::abs(wanted - contentY) >= 0.5)
        m_flickable->setProperty("contentY", wanted);
}

} // namespace kavelo::ui
