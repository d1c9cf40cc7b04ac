import QtQuick
import Kavelo.Theme

// A setting: its title and optional subtitle, and the control at the trailing edge.
Item {
    id: row

    required property string title
    property string subtitle
    default property alias trailing: trailingHolder.data

    width: parent ? parent.width : implicitWidth
    implicitWidth: texts.implicitWidth + 16 + trailingHolder.width + 28
    implicitHeight: Math.max(38, Math.max(texts.implicitHeight, trailingHolder.height) + 14)

    Column {
        id: texts

        x: 14
        width: Math.max(0, row.width - 28 - 16 - trailingHolder.width)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            width: parent.width
            text: row.title
            font: Theme.font(13, Font.Normal)
            color: Theme.fg
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
        Text {
            visible: row.subtitle.length > 0
            width: parent.width
            text: row.subtitle
            font: Theme.font(11, Font.Normal)
            color: Theme.fgMuted
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
        }
    }

    Row {
        id: trailingHolder

        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
