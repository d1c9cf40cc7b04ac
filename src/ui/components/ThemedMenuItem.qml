import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme

// One entry of a `ThemedMenu`: plain text (shown as it stands, never as markup), a check mark
// while `checked`, an optional application's icon before the text (`bundleIdentifier`), an
// optional `shortcut` hint at the trailing edge; highlighted under the pointer and on the
// keyboard's current entry; dimmed while disabled.
T.MenuItem {
    id: control

    // A shortcut's label shown at the trailing edge, or empty.
    property string shortcut
    // The application whose icon stands before the text, or empty for none.
    property string bundleIdentifier

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 24
    rightPadding: 12
    topPadding: 5
    bottomPadding: 5
    spacing: 16
    hoverEnabled: true
    Accessible.name: control.text

    contentItem: Text {
        leftPadding: control.bundleIdentifier.length > 0 ? 16 + 8 : 0
        rightPadding: control.shortcut.length > 0 ? hint.implicitWidth + control.spacing : 0
        text: control.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: control.font
        color: control.highlighted && control.enabled ? Theme.accentFg : Theme.fg
        opacity: control.enabled ? 1 : 0.4
    }

    // The application's icon, where the text starts.
    Loader {
        id: iconHost

        x: control.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        active: control.bundleIdentifier.length > 0
        sourceComponent: AppIconView {
            objectName: "menuItemIcon"
            bundleIdentifier: ""
            size: 16
            Accessible.ignored: true
        }
        onLoaded: {
            const icon = iconHost.item as AppIconView;
            icon.bundleIdentifier = Qt.binding(() => control.bundleIdentifier);
            icon.opacity = Qt.binding(() => control.enabled ? 1 : 0.4);
        }
    }

    // The shortcut's label at the trailing edge.
    Text {
        id: hint

        objectName: control.objectName.length > 0 ? control.objectName + "Keys" : ""
        anchors.right: parent.right
        anchors.rightMargin: control.rightPadding
        anchors.verticalCenter: parent.verticalCenter
        visible: control.shortcut.length > 0
        text: control.shortcut
        textFormat: Text.PlainText
        font: Theme.meta
        color: control.highlighted && control.enabled ? Theme.accentFg : Theme.fgMuted
        opacity: control.enabled ? 1 : 0.4
    }

    indicator: Text {
        x: 8
        y: control.topPadding + (control.availableHeight - height) / 2
        visible: control.checked
        text: "\u2713"
        textFormat: Text.PlainText
        font: Theme.font(12, Font.DemiBold)
        color: control.highlighted && control.enabled ? Theme.accentFg : Theme.fg
    }

    background: Rectangle {
        implicitWidth: 180
        implicitHeight: 26
        radius: Theme.controlRadius - 3
        color: control.highlighted && control.enabled ? Theme.accentSolid : "transparent"
    }
}
