import QtQuick
import Kavelo.Theme
import Kavelo.Components

// One row of the snapshot tree (`SnapshotTreeModel`'s roles): an application with its icon and
// detail, or one of its windows or context addresses, indented under it. Its width and height are
// given.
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
