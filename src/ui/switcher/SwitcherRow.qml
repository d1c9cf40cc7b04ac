import QtQuick
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components

// One workspace of the switcher's results: thumbnail, name and summary, the first application
// icons, and "↩" while selected.
RowButton {
    id: row

    required property workspaceRef workspace
    required property int position

    height: 47
    text: row.workspace.name
    Accessible.name: row.workspace.name

    Item {
        anchors.fill: parent
        anchors.leftMargin: row.leftPadding
        anchors.rightMargin: row.rightPadding
        anchors.topMargin: row.topPadding
        anchors.bottomMargin: row.bottomPadding

        Rectangle {
            id: thumb

            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 28
            radius: 5
            color: Theme.canvas
            border.width: 1
            border.color: Theme.hairline

            LayoutThumbnail {
                anchors.fill: parent
                anchors.margins: 3
                snapshot: row.workspace.snapshot
                tint: Theme.color(row.workspace.color)
                iconSize: 0
            }
        }

        Column {
            anchors.left: thumb.right
            anchors.leftMargin: 10
            anchors.right: trailing.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Text {
                width: parent.width
                text: row.workspace.name
                font: Theme.font(13.5, Font.Medium)
                color: Theme.fg
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            // As many counts as fit whole: the last is never cut short ("6 tabs · 3 fold…").
            Text {
                id: summary

                objectName: "switcherRowSummary"
                width: parent.width
                text: TextHelpers.wholeParts(TextHelpers.summary(row.workspace), summary.font, summary.width)
                font: Theme.meta
                color: Theme.fgMuted
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
        }

        Row {
            id: trailing

            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            AppIconStrip {
                anchors.verticalCenter: parent.verticalCenter
                snapshot: row.workspace.snapshot
                size: 16
                max: 4
            }
            Keycap {
                anchors.verticalCenter: parent.verticalCenter
                visible: row.selected
                text: "↩"
            }
        }
    }
}
