#pragma once

#include "app/records/SnapshotRef.h"
#include "ui/components/MiniaturePainter.h"

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace kavelo::ui {

// What the two snapshot drawings share: the snapshot, the window tint, the icon size and the
// theme colours they paint with (bound from the theme by the QML that uses them). Each drawing
// is one painted item, however many windows it shows.
//
// A drawing may be painted on the scene graph's render thread (the threaded render loop), where
// the platform cannot be asked for an icon. So the icons of the snapshot's applications are found
// on the main thread before the picture is drawn (when the item is polished, after every change
// of snapshot, icon size or window); a picture drawn before they are known shows no icons, is not
// kept, and is drawn again once they are found.
class SnapshotPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(kavelo::app::SnapshotRef snapshot READ snapshot WRITE setSnapshot NOTIFY snapshotChanged)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY appearanceChanged)
    Q_PROPERTY(qreal iconSize READ iconSize WRITE setIconSize NOTIFY appearanceChanged)
    Q_PROPERTY(QColor canvasColor READ canvasColor WRITE setCanvasColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor surfaceColor READ surfaceColor WRITE setSurfaceColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor hairlineColor READ hairlineColor WRITE setHairlineColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor labelColor READ labelColor WRITE setLabelColor NOTIFY appearanceChanged)

public:
    explicit SnapshotPicture(QQuickItem* parent = nullptr);

    kavelo::app::SnapshotRef snapshot() const { return m_snapshot; }
    void setSnapshot(const kavelo::app::SnapshotRef& snapshot);
    QColor tint() const { return m_colours.tint; }
    void setTint(const QColor& colour);
    qreal iconSize() const { return m_iconSize; }
    void setIconSize(qreal size);
    QColor canvasColor() const { return m_colours.canvas; }
    void setCanvasColor(const QColor& colour);
    QColor surfaceColor() const { return m_colours.surface; }
    void setSurfaceColor(const QColor& colour);
    QColor hairlineColor() const { return m_colours.hairline; }
    void setHairlineColor(const QColor& colour);
    QColor labelColor() const { return m_colours.label; }
    void setLabelColor(const QColor& colour);

signals:
    void snapshotChanged();
    void appearanceChanged();

protected:
    const PictureColours& colours() const { return m_colours; }
    // The icons of the snapshot's applications while `draw` of cachedPicture runs (found
    // beforehand, see above); none at any other time.
    IconLookup iconLookup() const { return m_iconsForDrawing; }
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    // Paints the picture `draw` makes through a cache shared by every picture of the program:
    // `draw` runs once for a snapshot at a size, in these colours, with the icons known so far;
    // a later paint of the same (a card made again as the search narrows and widens, another
    // window showing the workspace) copies the picture. `variant` tells apart what one kind of
    // picture draws of a snapshot (a desktop's index). The picture fills `area` (the whole item
    // when empty); `draw` paints it from its top-left corner. Safe on the render thread.
    void paintCached(
        QPainter* painter, int variant, const std::function<void(QPainter&)>& draw, const QRectF& area = {});
    // The picture paintCached paints: `draw` made into an image of `size` points (in the window's
    // pixels) the first time, from the cache after that. `look` tells apart what else the caller
    // draws into it (colours, insets). A null image when `size` is empty. `draw` runs on a thread
    // of the global thread pool while this one waits: it reads the item and changes nothing, and
    // its iconLookup() answers with the icons found beforehand on the main thread.
    QImage cachedPicture(
        int variant, const std::function<void(QPainter&)>& draw, const QSizeF& size, const QByteArray& look = {});

private:
    void setColour(QColor& slot, const QColor& colour);
    // The side of an icon in the window's pixels: the largest size the picture shows one at.
    int iconSide() const;
    // Whether m_icons holds the icons of this snapshot at this side.
    bool iconsFound() const;
    // Main thread only: finds the icons through the engine's application-icon provider (which
    // asks the platform and keeps what it finds).
    void findIcons();

    kavelo::app::SnapshotRef m_snapshot;
    PictureColours m_colours { QColor(0xFDFDFD), QColor(0xFFFFFF), QColor(0xEBEBEB), QColor(0x717171),
        QColor(0x5864F4) };
    qreal m_iconSize = 0;
    // The icons of the snapshot's applications, one per application (none without a provider).
    struct FoundIcons {
        std::shared_ptr<const WorkspaceSnapshot> snapshot;
        int side = 0;
        std::vector<QImage> images;
    };
    FoundIcons m_icons;
    // A picture was drawn off the main thread before its icons were found: they are being found.
    std::atomic_bool m_iconsAskedFor = false;
    // While a picture is drawn on another thread: the icons of its applications.
    IconLookup m_iconsForDrawing;
};

} // namespace kavelo::ui
