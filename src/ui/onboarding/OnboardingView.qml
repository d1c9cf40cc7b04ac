import QtQuick
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components
import Kavelo.Onboarding
import Kavelo.Settings

// The first-run flow, the main window's content until onboarding is done and the permission
// granted: welcome, permission, shortcuts, first save. It only moves forward, except that losing
// the permission after its step brings the flow back to it.
Rectangle {
    id: view

    required property AppModel model

    function primary() {
        switch (flow.step) {
        case 0:
        case 2:
            flow.advance();
            break;
        case 1:
            if (view.model.accessibilityGranted)
                flow.advance();
            else
                view.model.requestAccessibility();
            break;
        default:
            flow.finish(view.model, true);
        }
    }

    objectName: "onboardingView"
    implicitWidth: 820
    implicitHeight: 576
    color: Theme.canvas
    focus: true
    Keys.onReturnPressed: view.primary()
    Keys.onEnterPressed: view.primary()
    Component.onCompleted: {
        flow.start();
        view.forceActiveFocus();
    }

    OnboardingFlow {
        id: flow

        objectName: "onboardingFlow"
        granted: view.model.accessibilityGranted
        onboarded: view.model.settings.onboarded
        onStepChanged: {
            if (Motion.reduceMotion)
                return;
            slide.restart();
        }
    }

    Item {
        id: stage

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: dots.top
        width: Math.min(440, parent.width - 40)

        Item {
            id: content

            width: parent.width
            height: parent.height

            ParallelAnimation {
                id: slide

                NumberAnimation {
                    target: content
                    property: "x"
                    from: 24
                    to: 0
                    duration: Motion.sheet
                    easing.type: Motion.easing
                }
                NumberAnimation {
                    target: content
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: Motion.sheet
                    easing.type: Motion.easing
                }
            }

            // Step 0: welcome.
            StepColumn {
                objectName: "onboardingIntro"
                visible: flow.step === 0

                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    source: "image://brand/kavelo"
                    sourceSize.width: 280
                    sourceSize.height: 280
                    width: 140
                    height: 140
                    fillMode: Image.PreserveAspectFit
                    Accessible.ignored: true
                }
                Title {
                    text: "Pick up where you left off."
                    font: Theme.font(30, Font.DemiBold)
                }
                Body {
                    text: "Save your apps and windows as a workspace, then bring them back where they were."
                }
                Item {
                    width: 1
                    height: 6 - 18
                }
                PrimaryButton {
                    objectName: "onboardingContinue0"
                    anchors.horizontalCenter: parent.horizontalCenter
                    tint: Theme.accentSolid
                    text: "Continue"
                    onClicked: view.primary()
                }
            }

            // Step 1: the permission.
            StepColumn {
                objectName: "onboardingPermission"
                visible: flow.step === 1

                SymbolImage {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "macwindow.on.rectangle"
                    tint: Theme.fgMuted
                    size: 44
                }
                Title {
                    text: "Allow window access."
                }
                Body {
                    text: "Kavelo uses Accessibility to restore window positions. Your workspace data stays on this Mac."
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 7
                        height: 7
                        radius: 3.5
                        color: view.model.accessibilityGranted ? "#34c759" : "#ff9500"

                        Behavior on color  {
                            ColorAnimation {
                                duration: Motion.standard
                            }
                        }
                    }
                    Text {
                        objectName: "onboardingStatus"
                        text: view.model.accessibilityGranted ? "Access granted" : "Waiting for access…"
                        font: Theme.meta
                        color: Theme.fgMuted
                    }
                }
                PrimaryButton {
                    objectName: "onboardingContinue1"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: view.model.accessibilityGranted
                    tint: Theme.accentSolid
                    text: "Continue"
                    onClicked: view.primary()
                }
                PrimaryButton {
                    objectName: "onboardingOpenSettings"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !view.model.accessibilityGranted
                    tint: Theme.accentSolid
                    text: "Open System Settings"
                    onClicked: view.primary()
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !view.model.accessibilityGranted
                    text: "Privacy & Security → Accessibility → turn on Kavelo"
                    font: Theme.font(11, Font.Normal)
                    color: Theme.fgMuted
                    opacity: 0.7
                }
            }

            // Step 2: the two shortcuts.
            StepColumn {
                objectName: "onboardingShortcuts"
                visible: flow.step === 2

                SymbolImage {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "keyboard"
                    tint: Theme.fgMuted
                    size: 44
                }
                Title {
                    text: "Two shortcuts to remember."
                }
                Body {
                    text: "They work from any app. Click one to change it."
                }
                Column {
                    width: parent.width
                    spacing: 10

                    Repeater {
                        model: [[SettingsModel.Save, "Save current desktop", "Snapshot every open window into a workspace."], [SettingsModel.Switcher, "Open switcher", "Jump between saved workspaces."]]

                        Rectangle {
                            id: shortcutCard

                            required property var modelData

                            width: parent.width
                            height: shortcutRow.implicitHeight + 24
                            radius: Theme.controlRadius
                            color: Qt.rgba(Theme.muted.r, Theme.muted.g, Theme.muted.b, 0.5)

                            Item {
                                id: shortcutRow

                                anchors.fill: parent
                                anchors.margins: 12
                                implicitHeight: Math.max(texts.implicitHeight, recorder.implicitHeight)

                                Column {
                                    id: texts

                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 2

                                    Text {
                                        text: shortcutCard.modelData[1]
                                        font: Theme.font(13, Font.Medium)
                                        color: Theme.fg
                                    }
                                    Text {
                                        text: shortcutCard.modelData[2]
                                        font: Theme.font(11.5, Font.Normal)
                                        color: Theme.fgMuted
                                    }
                                }
                                ShortcutRecorder {
                                    id: recorder

                                    objectName: "onboardingRecorder" + shortcutCard.modelData[0]
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    model: view.model // qmllint disable unqualified
                                    action: shortcutCard.modelData[0]
                                }
                            }
                        }
                    }
                }
                Item {
                    width: 1
                    height: 6 - 18
                }
                PrimaryButton {
                    objectName: "onboardingContinue2"
                    anchors.horizontalCenter: parent.horizontalCenter
                    tint: Theme.accentSolid
                    text: "Continue"
                    onClicked: view.primary()
                }
            }

            // Step 3: the first save.
            StepColumn {
                objectName: "onboardingFirstSave"
                visible: flow.step >= 3

                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    source: "image://brand/kavelo"
                    sourceSize.width: 144
                    sourceSize.height: 144
                    width: 72
                    height: 72
                    fillMode: Image.PreserveAspectFit
                    Accessible.ignored: true
                }
                Title {
                    text: "Save your first workspace."
                }
                Body {
                    text: "Review what's open, remove anything private, then save. Tabs and folders are optional in Settings."
                }
                PrimaryButton {
                    objectName: "onboardingSave"
                    anchors.horizontalCenter: parent.horizontalCenter
                    tint: Theme.accentSolid
                    text: "Save current desktop"
                    onClicked: view.primary()
                }
                RowButton {
                    objectName: "onboardingSkip"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Skip for now"
                    Accessible.name: text
                    onClicked: flow.finish(view.model, false)

                    contentItem: Text {
                        text: "Skip for now"
                        font: Theme.font(12, Font.Normal)
                        color: Theme.fgMuted
                    }
                }
            }
        }
    }

    // The progress dots.
    Row {
        id: dots

        objectName: "onboardingDots"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        spacing: 6

        Repeater {
            model: 4

            Rectangle {
                id: dot

                required property int index

                width: dot.index === Math.min(flow.step, 3) ? 18 : 6 // qmllint disable unqualified
                height: 6
                radius: 3
                color: Qt.rgba(Theme.fg.r, Theme.fg.g, Theme.fg.b, dot.index === Math.min(flow.step, 3) ? 1 : 0.15) // qmllint disable unqualified

                Behavior on width  {
                    NumberAnimation {
                        duration: Motion.standard
                        easing.type: Motion.easing
                    }
                }
            }
        }
    }

    // A step's content: centred in the stage, 18 apart.
    component StepColumn: Column {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 18
    }

    component Title: Text {
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        font: Theme.font(26, Font.DemiBold)
        color: Theme.fg
    }

    component Body: Text {
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        lineHeightMode: Text.FixedHeight
        lineHeight: 20
        font: Theme.font(14, Font.Normal)
        color: Theme.fgMuted
    }
}
