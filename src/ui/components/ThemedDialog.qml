import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme

// A confirmation over the window, in the theme's style: a title, an optional message, Cancel
// (Escape) and the action (destructive by default). Its buttons are named after the dialog:
// `objectName` + "Cancel" and + "Confirm". Closing it either way reports `closed`; only the
// action reports `confirmed`. Title and message are shown as they stand, never as markup. When it
// closes, the keyboard focus goes back to the item that held it when it opened, or, when that item
// can no longer take it (hidden, or disabled by what was confirmed), to the nearest item around it
// that can; unless something took it meanwhile.
T.Popup {
    id: dialog

    required property string title
    property string message
    required property string actionText
    property color actionTint: Theme.destructive
    // The item that held the keyboard focus when the dialog opened.
    property Item focusBefore: null

    signal confirmed

    // The action first, so the focus given back on closing finds the controls as the action left
    // them.
    function confirm() {
        dialog.confirmed();
        dialog.close();
    }

    onAboutToShow: {
        const window = dialog.parent ? dialog.parent.Window.window : null;
        dialog.focusBefore = window ? window.activeFocusItem : null;
    }
    onClosed: {
        const before = dialog.focusBefore;
        dialog.focusBefore = null;
        const window = dialog.parent ? dialog.parent.Window.window : null;
        if (!window || !before || before.Window.window !== window)
            return;
        // Only focus left with no place of its own (on the window's content or a scope around the
        // item) is given back.
        const focused = window.activeFocusItem;
        let fellBack = focused === null;
        for (let item = before.parent; !fellBack && item; item = item.parent)
            fellBack = item === focused;
        if (!fellBack)
            return;
        // Not into the popups' layer: an item of a menu that opened the dialog has gone with it.
        let target = before;
        while (target && !(target.visible && target.enabled)) {
            target = target.parent;
            if (target === dialog.parent)
                return;
        }
        if (target)
            target.forceActiveFocus();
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
