import QtQuick
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components

// The icons of the first `max` applications of a snapshot in a row, then "+N" for the rest.
Row {
    id: root

    required property snapshotRef snapshot
    property real size: 18
    property int max: 5

    height: root.size
    spacing: strip.spacingFor(root.size)

    Repeater {
        model: AppIconStripModel {
            id: strip

            snapshot: root.snapshot
            max: root.max
        }

        AppIconView {
            id: icon

            required property string name
            required property string applicationUrl

            anchors.verticalCenter: parent.verticalCenter
            url: applicationUrl
            size: parent ? parent.height : 0
            Accessible.name: name

            // The application's name as its tooltip.
            HoverHandler {
                id: iconHover
            }
            ThemedToolTip {
                objectName: "appIconTip"
                shown: iconHover.hovered
                text: icon.name
            }
        }
    }

    Text {
        objectName: "overflowCount"
        anchors.verticalCenter: parent.verticalCenter
        visible: strip.overflow > 0
        text: "+" + strip.overflow
        font: Theme.countFont(root.size * 0.55, Font.DemiBold)
        color: Theme.fgMuted
        textFormat: Text.PlainText
    }
}
