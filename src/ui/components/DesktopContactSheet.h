#pragma once

#include "ui/components/SnapshotPicture.h"

#include <QSizeF>

namespace kavelo::ui {

// Paints the contact sheet of `snapshot` (which records two or more desktops) in a box of `size`
// at the painter's origin: what DesktopContactSheet shows, for a picture that draws it within more.
void paintContactSheet(QPainter& painter, const WorkspaceSnapshot& snapshot, QSizeF size, qreal iconSize,
    const PictureColours& colours, const IconLookup& icons);

// A grid of up to six desktop pictures of a snapshot that records two or more desktops, each
// labelled with its desktop number, with the count of windows on no desktop and of desktops left
// out.
class DesktopContactSheet : public kavelo::ui::SnapshotPicture {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit DesktopContactSheet(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;
};

} // namespace kavelo::ui
