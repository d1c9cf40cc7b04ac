import QtQuick
import Kavelo.Theme

// A keyboard key chip: the text in the interface's font on a quiet fill with a hairline border.
Rectangle {
    id: root

    required property string text

    implicitWidth: label.implicitWidth + 10
    implicitHeight: label.implicitHeight + 4
    radius: 4
    color: Theme.muted
    border.width: 1
    border.color: Theme.hairline

    Text {
        id: label

        anchors.centerIn: parent
        text: root.text
        font: Theme.font(10.5, Font.Medium)
        color: Theme.fgMuted
        textFormat: Text.PlainText
    }
}
