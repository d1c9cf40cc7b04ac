import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme

// A confirmation over the window, in the theme's style: a title, an optional message, Cancel
// (Escape) and the action (destructive by default). Its buttons are named after the dialog:
// `objectName` + "Cancel" and + "Confirm". Closing it either way reports `closed`; only the
// action reports `confirmed`. Title and message are shown as they stand, never as markup.
T.Popup {
    id: dialog

    required property string title
    property string message
    required property string actionText
    property color actionTint: Theme.destructive

    signal confirmed

    function confirm() {
        dialog.close();
        dialog.confirmed();
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    padding: 18
    font: Theme.font(12.5, Font.Normal)
    implicitWidth: Math.max(240, Math.min(340, parent ? parent.width - 40 : 340))
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.25)
    }

    background: Rectangle {
        radius: Theme.cardRadius
        color: Theme.raised
        border.width: 1
        border.color: Theme.hairlineStrong
    }

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: Motion.reduceMotion ? 0 : Motion.quick
        }
    }

    contentItem: Column {
        focus: true
        spacing: 16
        Keys.onReturnPressed: dialog.confirm()
        Keys.onEnterPressed: dialog.confirm()

        Column {
            width: parent.width
            spacing: 6

            Text {
                objectName: dialog.objectName + "Title"
                width: parent.width
                text: dialog.title
                textFormat: Text.PlainText
                font: Theme.font(13, Font.DemiBold)
                color: Theme.fg
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                objectName: dialog.objectName + "Message"
                width: parent.width
                visible: dialog.message.length > 0
                text: dialog.message
                textFormat: Text.PlainText
                font: Theme.font(12, Font.Normal)
                color: Theme.fgMuted
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8

            SecondaryButton {
                objectName: dialog.objectName + "Cancel"
                text: qsTr("Cancel")
                onClicked: dialog.close()
            }
            PrimaryButton {
                objectName: dialog.objectName + "Confirm"
                text: dialog.actionText
                tint: dialog.actionTint
                onClicked: dialog.confirm()
            }
        }
    }
}
