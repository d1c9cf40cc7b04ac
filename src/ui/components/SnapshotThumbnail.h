#pragma once

#include "ui/components/SnapshotPicture.h"

namespace kavelo::ui {

// The picture of a snapshot as one painted item: a contact sheet of its desktops when it records
// two or more, else one miniature of all its displays and windows (what DesktopContactSheet and
// DisplayMiniature each draw), inset by `horizontalInset` and `verticalInset`. Behind it, when
// `backdropColor` is not transparent, a backdrop rounded at its top corners by `backdropRadius`,
// and along its bottom edge a 1-point `baselineColor` line: a card's whole preview area in one
// item, drawn once per snapshot, size and look (see SnapshotPicture::cachedPicture). The item shows
// that picture as it is, one image node: a card given another workspace (as the search narrows and
// widens) shows a picture already drawn without painting anything again.
class SnapshotThumbnail : public kavelo::ui::SnapshotPicture {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor backdropColor READ backdropColor WRITE setBackdropColor NOTIFY backdropColorChanged)
    Q_PROPERTY(qreal backdropRadius READ backdropRadius WRITE setBackdropRadius NOTIFY backdropRadiusChanged)
    Q_PROPERTY(QColor baselineColor READ baselineColor WRITE setBaselineColor NOTIFY baselineColorChanged)
    Q_PROPERTY(qreal horizontalInset READ horizontalInset WRITE setHorizontalInset NOTIFY horizontalInsetChanged)
    Q_PROPERTY(qreal verticalInset READ verticalInset WRITE setVerticalInset NOTIFY verticalInsetChanged)

public:
    explicit SnapshotThumbnail(QQuickItem* parent = nullptr);

    QColor backdropColor() const { return m_backdrop; }
    void setBackdropColor(const QColor& colour);
    qreal backdropRadius() const { return m_radius; }
    void setBackdropRadius(qreal radius);
    QColor baselineColor() const { return m_baseline; }
    void setBaselineColor(const QColor& colour);
    qreal horizontalInset() const { return m_insetX; }
    void setHorizontalInset(qreal inset);
    qreal verticalInset() const { return m_insetY; }
    void setVerticalInset(qreal inset);

    void paint(QPainter* painter) override;

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

signals:
    void backdropColorChanged();
    void backdropRadiusChanged();
    void baselineColorChanged();
    void horizontalInsetChanged();
    void verticalInsetChanged();

private:
    void changeFrame(qreal& slot, qreal value, void (SnapshotThumbnail::*changed)());
    // The whole area (backdrop, picture, baseline) at the item's size, from the picture cache.
    QImage wholePicture();
    void drawWhole(QPainter& painter, QSizeF size);

    // Which image the node shows (QImage::cacheKey); used while the scene graph takes the item.
    qint64 m_shownImage = 0;

    QColor m_backdrop = Qt::transparent;
    QColor m_baseline = Qt::transparent;
    qreal m_radius = 0;
    qreal m_insetX = 0;
    qreal m_insetY = 0;
};

} // namespace kavelo::ui
