/*
 * Paints a snapshot as a miniature of one desktop or of the whole arrangement, caching the drawing
 * under the desktop index.
 */
#include "ui/components/DisplayMiniature.h"

#include "engine/model/WorkspaceSnapshot.h"
#include "ui/logic/MiniatureLayout.h"

#include <QPainter>

namespace kavelo::ui {

DisplayMiniature::DisplayMiniature(QQuickItem* parent)
    : SnapshotPicture(parent)
{
}

void DisplayMiniature::setDesktopIndex(int index)
{
    // An equal value returns early, so setting it again emits no signal and causes no repaint.
    if (index == m_desktopIndex)
        return;
    m_desktopIndex = index;
    emit desktopIndexChanged();
    update();
}

void DisplayMiniature::paint(QPainter* painter)
{
    paintCached(painter, m_desktopIndex, [this](QPainter& target) { draw(target); });
}

void DisplayMiniature::draw(QPainter& painter) const
{
    // An invalid snapshot is laid out as an empty one instead of being skipped.
    static const WorkspaceSnapshot empty;
    const WorkspaceSnapshot& snapshot = this->snapshot().valid() ? this->snapshot().get() : empty;
    const DesktopSnapshot* desktop = nullptr;
    // A negative or out-of-range index, or a snapshot with no desktops list, leaves desktop null,
    // which is passed on just as for -1.
    if (m_desktopIndex >= 0 && snapshot.desktops && std::size_t(m_desktopIndex) < snapshot.desktops->size())
        desktop = &(*snapshot.desktops)[std::size_t(m_desktopIndex)];
    const MiniatureLayout layout = layoutMiniature(snapshot, desktop, Size { width(), height() }, iconSize());
    paintMiniature(painter, layout, colours(), iconLookup(), QPointF(0, 0));
}

} // namespace kavelo::ui
