import QtQuick
import Kavelo.Theme

// A full-width row button that lights up while the pointer is over it. Its content (`label`) sits
// at the leading edge; a click anywhere on the row emits `clicked`.
RowButton {
    id: control

    default property alias label: holder.data

    hoverEnabled: true
    selected: control.hovered

    contentItem: Item {
        id: holder

        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }
}
