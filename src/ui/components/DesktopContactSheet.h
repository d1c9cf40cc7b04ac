#pragma once

#include "ui/components/SnapshotPicture.h"

namespace kavelo::ui {

// A grid of up to six desktop pictures of a snapshot that records two or more desktops, each
// labelled with its desktop number, with the count of windows on no desktop and of desktops left
// out.
class DesktopContactSheet : public kavelo::ui::SnapshotPicture {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit DesktopContactSheet(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

private:
    void draw(QPainter* painter) const;
};

} // namespace kavelo::ui
