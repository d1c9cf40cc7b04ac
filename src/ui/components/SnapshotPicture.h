#pragma once

#include "app/records/SnapshotRef.h"
#include "ui/components/MiniaturePainter.h"

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <atomic>
#include <functional>
#include <future>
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
//
// A drawing that can describe its picture apart from itself (`ahead`) has it drawn ahead, on the
// pictures' thread, while the main thread goes on with the frame: once it is first given its size
// (a card of the window's first frame, as it is made, while the next cards are made and the frame
// lays out, synchronises and draws their texts), and after that when it is polished (a new
// snapshot, icon size, window or size). The frame then takes the picture drawn, waiting for what
// is left of it, where it would otherwise have drawn it then, one picture after another, while the
// main thread waited.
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
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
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

    // The picture cachedPicture will be asked for next, for drawing it ahead: what it is asked
    // with, and a drawing that reads nothing of the item (which may change meanwhile: the frame
    // takes the picture drawn ahead only when it asks for the same) and is given the icons.
    struct Ahead {
        int variant = 0;
        QSizeF size;
        QByteArray look;
        std::function<void(QPainter&, const IconLookup&)> draw;
    };
    // None (no `draw`) by default: the picture is drawn when the frame asks for it.
    virtual Ahead ahead() const { return {}; }

private:
    void setColour(QColor& slot, const QColor& colour);
    // The side of an icon in the window's pixels: the largest size the picture shows one at.
    int iconSide() const;
    // Whether m_icons holds the icons of this snapshot at this side.
    bool iconsFound() const;
    // Main thread only: finds the icons through the engine's application-icon provider (which
    // asks the platform and keeps what it finds).
    void findIcons();
    // Main thread only, once the icons are found: has the picture of ahead() drawn on the pictures'
    // thread, unless the cache holds it.
    void drawAhead();
    // What tells a picture apart in the cache, but for the icons the provider knows (see
    // cachedPicture).
    QByteArray pictureKey(int variant, QSize pixels, qreal ratio, const QByteArray& look) const;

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
    // Whether a frame has asked for a picture of the item yet.
    std::atomic_bool m_pictureAsked = false;
    // The picture being drawn ahead, and what it was asked for with (pictureKey).
    struct DrawnAhead {
        QByteArray key;
        std::shared_future<QImage> image;
    };
    DrawnAhead m_ahead;
};

} // namespace kavelo::ui
