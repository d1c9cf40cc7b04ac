import QtQuick
import Kavelo.Review
import Kavelo.Theme

// A small tooltip under its parent, shown while `visible`.
Rectangle {
    id: tip

    property string text

    y: parent ? parent.height + 6 : 0
    z: 10
    width: label.implicitWidth + 12
    height: label.implicitHeight + 6
    radius: 4
    color: Theme.surface
    border.width: 1
    border.color: Theme.hairlineStrong
    Accessible.ignored: true

    Text {
        id: label

        anchors.centerIn: parent
        text: tip.text
        font: Theme.meta
        color: Theme.fg
    }
}
