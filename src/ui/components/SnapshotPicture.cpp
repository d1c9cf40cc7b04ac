#include "ui/components/SnapshotPicture.h"

#include "engine/model/WorkspaceSnapshot.h"
#include "ui/images/AppIconProvider.h"
#include "ui/images/ImageProviders.h"

#include <QQmlEngine>

namespace kavelo::ui {

SnapshotPicture::SnapshotPicture(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SnapshotPicture::setSnapshot(const kavelo::app::SnapshotRef& snapshot)
{
    if (snapshot == m_snapshot)
        return;
    m_snapshot = snapshot;
    emit snapshotChanged();
    update();
}

void SnapshotPicture::setColour(QColor& slot, const QColor& colour)
{
    if (slot == colour)
        return;
    slot = colour;
    emit appearanceChanged();
    update();
}

void SnapshotPicture::setTint(const QColor& colour)
{
    setColour(m_colours.tint, colour);
}
void SnapshotPicture::setCanvasColor(const QColor& colour)
{
    setColour(m_colours.canvas, colour);
}
void SnapshotPicture::setSurfaceColor(const QColor& colour)
{
    setColour(m_colours.surface, colour);
}
void SnapshotPicture::setHairlineColor(const QColor& colour)
{
    setColour(m_colours.hairline, colour);
}
void SnapshotPicture::setLabelColor(const QColor& colour)
{
    setColour(m_colours.label, colour);
}

void SnapshotPicture::setIconSize(qreal size)
{
    if (qFuzzyCompare(size, m_iconSize))
        return;
    m_iconSize = size;
    emit appearanceChanged();
    update();
}

IconLookup SnapshotPicture::iconLookup() const
{
    AppIconProvider* provider = appIconProvider(qmlEngine(this));
    if (!provider || !m_snapshot.valid())
        return {};
    const auto snapshot = m_snapshot.shared();
    return [provider, snapshot](std::size_t index) {
        const ApplicationSnapshot& application = snapshot->applications.at(index);
        return provider->icon(QString::fromStdString(application.bundleIdentifier), application.applicationURL);
    };
}

} // namespace kavelo::ui
