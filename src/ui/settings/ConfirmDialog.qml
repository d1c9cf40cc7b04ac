import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme
import Kavelo.Components

// A confirmation over the window: a title, the destructive action and Cancel (Escape). Closing it
// either way reports `closed`; only the action reports `confirmed`.
T.Popup {
    id: dialog

    required property string title
    required property string actionText

    signal confirmed

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    padding: 18
    implicitWidth: 320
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

    contentItem: Column {
        spacing: 16

        Text {
            width: dialog.availableWidth
            text: dialog.title
            font: Theme.font(13, Font.DemiBold)
            color: Theme.fg
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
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
                tint: Theme.destructive
                onClicked: {
                    dialog.close();
                    dialog.confirmed();
                }
            }
        }
    }
}
