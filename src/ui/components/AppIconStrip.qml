import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components

// The icons of the first `max` applications of a snapshot in a row, then "+N" for the rest.
Row {
    id: root

    required property snapshotRef snapshot
    property real size: 18
    property int max: 5
    // The font of the count of the others ("+N").
    readonly property font countFont: Theme.font(root.size * 0.55, Font.DemiBold)

    height: root.size
    spacing: strip.spacingFor(root.size)

    Repeater {
        // The snapshot and the room are handed to the icons together, once the frame's layout has
        // run (`settle`): a card given another workspace changes its snapshot, then its room (the
        // date beside the icons is another), and each change alone inserted or removed icons and
        // laid the count out.
        model: AppIconStripModel {
            id: strip

            snapshot: root.snapshot
            max: root.max
            settling: settle
        }

        AppIconView {
            id: icon

            required property string name
            // The icon's address, from the strip's model.
            required property url address
            // The application's name as its tooltip, made (in the icon) the first time the pointer
            // rests on the icon: a strip is made with every card and row that shows one, and most
            // icons are never pointed at. Named by its file, so that its type is not read with the
            // strip either.
            property T.ToolTip tip: null

            anchors.verticalCenter: parent.verticalCenter
            source: icon.address
            size: parent ? parent.height : 0
            Accessible.name: name

            HoverHandler {
                id: iconHover

                onHoveredChanged: {
                    if (!iconHover.hovered || icon.tip !== null)
                        return;
                    icon.tip = Qt.createComponent("ThemedToolTip.qml").createObject(icon, {
                        "objectName": "appIconTip",
                        "parent": icon,
                        "text": Qt.binding(() => icon.name)
                    }) as T.ToolTip;
                    // Shown once made, so that the tooltip's delay applies to the first time too.
                    icon.tip["shown"] = Qt.binding(() => iconHover.hovered);
                }
            }
        }
    }

    Text {
        id: overflowCount

        objectName: "overflowCount"
        anchors.verticalCenter: parent.verticalCenter
        visible: strip.overflow > 0
        text: "+" + strip.overflow
        // As wide as the widest digits, so that "+8" and "+9" take the same width.
        width: Theme.countWidth(root.countFont, overflowCount.text)
        font: root.countFont
        color: Theme.fgMuted
        textFormat: Text.PlainText
    }

    // (Last, after the icons and the count: the strip's first items are its icons.)
    AfterLayout {
        id: settle

        visible: false
    }
}
