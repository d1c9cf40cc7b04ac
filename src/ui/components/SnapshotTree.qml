import QtQuick
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components

// What a snapshot holds, as an indented tree: each application, its windows, then its context
// addresses. Read only; draws no background.
Column {
    id: root

    required property snapshotRef snapshot

    spacing: 0

    Repeater {
        model: SnapshotTreeModel {
            snapshot: root.snapshot
        }

        Item {
            id: row

            required property string kind
            required property string key
            required property string text
            required property string symbol
            required property string detail
            required property string document
            required property string bundleIdentifier
            required property string applicationUrl

            width: parent ? parent.width : 0
            height: kind === "application" ? 32 : 22

            // Application header.
            Row {
                anchors.verticalCenter: parent.verticalCenter
                visible: row.kind === "application"
                spacing: 8

                AppIconView {
                    bundleIdentifier: row.bundleIdentifier
                    url: row.applicationUrl
                    size: 20
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.kind === "application" ? row.text : ""
                    font: Theme.font(13, Font.Medium)
                    color: Theme.fg
                    textFormat: Text.PlainText
                }
            }
            Text {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: row.kind === "application"
                text: row.detail
                font: Theme.meta
                color: Theme.fgMuted
                textFormat: Text.PlainText
            }

            // Window and address rows.
            Rectangle {
                visible: row.kind !== "application"
                x: 9
                width: 1
                height: parent.height
                color: Theme.hairline
            }
            SymbolImage {
                visible: row.kind !== "application"
                x: 18
                anchors.verticalCenter: parent.verticalCenter
                name: row.symbol
                tint: Theme.fgMuted
                size: 12
            }
            Text {
                visible: row.kind !== "application"
                x: 40
                width: Math.max(0, trailing.x - 48)
                anchors.verticalCenter: parent.verticalCenter
                text: row.kind === "application" ? "" : row.text
                elide: Text.ElideMiddle
                font: Theme.font(12, Font.Normal)
                color: row.kind === "address" ? Theme.fgMuted : Theme.fg
                textFormat: Text.PlainText
            }
            Row {
                id: trailing

                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: row.kind === "window"
                spacing: 8

                Text {
                    visible: row.detail.length > 0
                    text: row.kind === "window" ? row.detail : ""
                    font: Theme.meta
                    color: Theme.fgMuted
                    textFormat: Text.PlainText
                }
                Text {
                    visible: row.document.length > 0
                    text: row.document
                    font: Theme.meta
                    color: Theme.fgMuted
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
