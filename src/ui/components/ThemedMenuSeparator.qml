import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme

// A hairline between groups of a `ThemedMenu`.
T.MenuSeparator {
    id: control

    implicitWidth: 160
    implicitHeight: 9
    leftPadding: 8
    rightPadding: 8

    contentItem: Item {
        implicitHeight: 1

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 1
            color: Theme.hairline
        }
    }
}
