import QtQuick
import QtQuick.Controls.Basic as C
import Kavelo.Theme

// The help text of a control, shown after a moment while the pointer rests on it.
C.ToolTip {
    id: tip

    property bool shown: false

    visible: tip.shown && tip.text.length > 0
    delay: 700
    font: Theme.font(11.5, Font.Normal)
}
