import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme

// The interface's tooltip: a small rounded plate in the theme's colours under its parent, shown
// 500 ms after `shown` turns true (the pointer rests on the control) and hidden at once when it
// turns false. Its text is shown as it stands, never as markup.
T.ToolTip {
    id: control

    property bool shown: false

    visible: control.shown && control.text.length > 0
    delay: 500
    x: parent ? Math.round((parent.width - implicitWidth) / 2) : 0
    y: parent ? parent.height + 6 : 0
    margins: 6
    padding: 6
    leftPadding: 8
    rightPadding: 8
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    font: Theme.font(11.5, Font.Normal)
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        wrapMode: Text.Wrap
        color: Theme.fg
    }

    background: Rectangle {
        radius: 6
        color: Theme.raised
        border.width: 1
        border.color: Theme.hairlineStrong
    }
}
