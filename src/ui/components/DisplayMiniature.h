#pragma once

#include "ui/components/SnapshotPicture.h"

namespace kavelo::ui {

// The scaled-down picture of a snapshot's displays and the windows on them: the whole
// arrangement, or, with `desktopIndex` (an index into the snapshot's desktops), one desktop.
// Drawn once per snapshot, size and look, then copied (see SnapshotPicture::paintCached).
class DisplayMiniature : public kavelo::ui::SnapshotPicture {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int desktopIndex READ desktopIndex WRITE setDesktopIndex NOTIFY desktopIndexChanged)

public:
    explicit DisplayMiniature(QQuickItem* parent = nullptr);

    // -1 (the default): the whole arrangement.
    int desktopIndex() const { return m_desktopIndex; }
    void setDesktopIndex(int index);

    void paint(QPainter* painter) override;

signals:
    void desktopIndexChanged();

private:
    void draw(QPainter& painter) const;

    int m_desktopIndex = -1;
};

} // namespace kavelo::ui
