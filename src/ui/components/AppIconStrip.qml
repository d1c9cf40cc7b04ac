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

            // The application's name as its tooltip, made the first time the pointer rests on the
            // icon: a strip is made with every card and row that shows one.
            HoverHandler {
                id: iconHover
            }
            Loader {
                id: tipHost

                anchors.fill: parent
                active: iconHover.hovered || tipHost.item !== null

                // Qt 6.4 has no bound components: the tooltip reads the icon's ids.
                // qmllint disable unqualified
                sourceComponent: Item {
                    ThemedToolTip {
                        id: tip

                        // Shown once made, so that the tooltip's delay applies to the first time too.
                        property bool made: false

                        objectName: "appIconTip"
                        shown: iconHover.hovered && tip.made
                        text: icon.name
                        Component.onCompleted: tip.made = true
                    }
                }
                // qmllint enable unqualified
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
