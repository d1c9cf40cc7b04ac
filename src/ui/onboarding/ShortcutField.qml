import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Onboarding

// A shortcut recorder: shows the action's shortcut; a click starts recording (the global
// shortcuts are suspended meanwhile), the next combination with ⌘, ⌥ or ⌃ is stored for the
// action (the default removes the custom entry), Escape or leaving the field cancels.
T.AbstractButton {
    id: field

    required property AppModel appModel
    // 1 save, 2 switcher.
    required property int hotKey
    property string label: field.appModel.settings.shortcutLabel(field.hotKey)
    property bool recording: false

    function stop() {
        if (!field.recording)
            return;
        field.recording = false;
        field.appModel.setShortcutsSuspended(false);
    }

    implicitWidth: Math.max(96, field.implicitContentWidth + 20)
    implicitHeight: field.implicitContentHeight + 10
    text: field.recording ? "Type shortcut…" : field.label
    Accessible.name: field.text
    focusPolicy: Qt.StrongFocus
    onClicked: {
        if (field.recording)
            return;
        field.recording = true;
        field.appModel.setShortcutsSuspended(true);
        field.forceActiveFocus();
    }
    onActiveFocusChanged: if (!field.activeFocus)
        field.stop()
    Component.onDestruction: field.stop()

    Keys.onPressed: event => {
        if (!field.recording)
            return;
        event.accepted = true;
        if (event.key === Qt.Key_Escape) {
            field.stop();
            return;
        }
        const shortcut = ShortcutKeys.fromKeyPress(event.key, event.modifiers);
        if (!shortcut.valid)
            return;
        field.appModel.settings.setShortcut(field.hotKey, shortcut.keyCode, shortcut.modifiers, shortcut.key);
        field.stop();
    }

    Connections {
        target: field.appModel.settings

        function onChanged() {
            field.label = field.appModel.settings.shortcutLabel(field.hotKey);
        }
    }

    contentItem: Text {
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: field.text
        font: Theme.mono
        color: field.recording ? Theme.accent : Theme.fg
    }

    background: Rectangle {
        radius: 6
        color: field.recording ? Theme.accentSoft : Theme.muted
        border.width: 1
        border.color: field.recording ? Theme.accent : Theme.hairline
    }
}
