import QtQuick
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components

// The picture of a snapshot: a contact sheet of its desktops when it records two or more, else
// one miniature of all its displays and windows. Fills the space it is given.
Item {
    id: root

    required property snapshotRef snapshot
    property color tint: Theme.accent
    property real iconSize: 0

    Accessible.ignored: true

    DisplayMiniature {
        anchors.fill: parent
        visible: root.snapshot.desktopCount < 2
        snapshot: root.snapshot
        tint: root.tint
        iconSize: root.iconSize
        canvasColor: Theme.canvas
        surfaceColor: Theme.surface
        hairlineColor: Theme.hairline
        labelColor: Theme.fgMuted
    }

    DesktopContactSheet {
        anchors.fill: parent
        visible: root.snapshot.desktopCount >= 2
        snapshot: root.snapshot
        tint: root.tint
        iconSize: root.iconSize
        canvasColor: Theme.canvas
        surfaceColor: Theme.surface
        hairlineColor: Theme.hairline
        labelColor: Theme.fgMuted
    }
}
