pragma ComponentBehavior: Bound

import QtQuick
import Kavelo.Theme
import Kavelo.Components

// A titled card of rows with an optional footer note. Each child is one row; a hairline
// separates neighbouring rows, starting 14 points in and running to the card's trailing edge.
Column {
    id: group

    required property string title
    property string footer
    default property alias rows: rowColumn.data

    // The visible rows' bottom edges, except the last one's: where the separators go.
    property var separatorPositions: []

    function placeSeparators() {
        const shown = [];
        for (let i = 0; i < rowColumn.children.length; ++i) {
            const child = rowColumn.children[i];
            if (child.visible && child.height > 0)
                shown.push(child.y + child.height);
        }
        shown.pop();
        group.separatorPositions = shown;
    }

    spacing: 6
    bottomPadding: 22
    Accessible.role: Accessible.Grouping
    Accessible.name: group.title

    Text {
        x: 2
        text: group.title
        font: Theme.section
        color: Theme.fgMuted
        textFormat: Text.PlainText
    }

    CardSurface {
        width: group.width
        height: rowColumn.height

        Column {
            id: rowColumn

            width: parent.width
            onPositioningComplete: group.placeSeparators()
        }

        Repeater {
            model: group.separatorPositions

            Rectangle {
                required property real modelData

                x: 14
                y: modelData
                width: parent.width - 14
                height: 1
                color: Theme.hairline
            }
        }
    }

    Text {
        visible: group.footer.length > 0
        x: 2
        width: group.width - 4
        topPadding: 2
        text: group.footer
        font: Theme.font(11, Font.Normal)
        color: Theme.fgMuted
        wrapMode: Text.WordWrap
        lineHeightMode: Text.FixedHeight
        lineHeight: Math.ceil(font.pixelSize > 0 ? font.pixelSize * 1.2 + 2 : 15)
        textFormat: Text.PlainText
    }
}
