import QtQuick
import Kavelo.Theme
import Kavelo.Settings
import Kavelo.Components
import Kavelo.Model

// The chip of one global shortcut. A click starts recording ("Press keys…"): the next key press
// of the program becomes the action's shortcut, Delete restores its default, Escape or a second
// click leaves it as it is; a combination the action may not take is refused with the beep.
// While it records, the global hot keys are suspended. Used by the settings and the onboarding.
Item {
    id: control

    required property AppModel model
    // SettingsModel.Save or SettingsModel.Switcher.
    required property int action
    readonly property bool recording: session.recording
    readonly property string label: session.label
    // Why the last combination pressed was refused, while the recording lasts (else empty).
    readonly property string refusal: session.refusal

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight
    opacity: control.enabled ? 1 : 0.45
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Shortcut ") + control.label
    Accessible.description: qsTr("Activate, then press a new key combination")

    RecorderSession {
        id: session

        model: control.model
        action: control.action
        enabled: control.enabled
    }

    PressButton {
        id: button

        anchors.fill: parent
        pressScale: 0.98
        leftPadding: 8
        rightPadding: 8
        topPadding: 5
        bottomPadding: 5
        focusPolicy: Qt.TabFocus
        Accessible.ignored: true
        onClicked: session.toggle()

        contentItem: Item {
            implicitWidth: Math.max(84, children[0].implicitWidth)
            implicitHeight: children[0].implicitHeight

            Text {
                objectName: "shortcutText"
                anchors.centerIn: parent
                text: control.recording ? qsTr("Press keys…") : control.label
                font: Theme.font(control.recording ? 11.5 : 10.5, Font.Medium)
                color: control.recording ? Theme.accent : Theme.fg
                textFormat: Text.PlainText

                Behavior on color {
                    ColorAnimation {
                        duration: Motion.quick
                        easing.type: Motion.easing
                    }
                }
            }
        }

        background: Rectangle {
            radius: Theme.controlRadius
            color: control.recording ? Theme.accentSoft : Theme.muted
            border.width: control.recording ? 1.5 : 1
            border.color: control.recording ? Theme.accent : Theme.hairline

            Behavior on color {
                ColorAnimation {
                    duration: Motion.quick
                    easing.type: Motion.easing
                }
            }
        }
    }

    FocusRing {
        shown: button.visualFocus
        cornerRadius: Theme.controlRadius
    }
}
