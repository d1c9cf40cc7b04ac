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

    // The step's first action: what Return does.
    function primaryAction() {
        switch (Math.min(flow.step, 3)) {
        case 0:
            return continue0;
        case 1:
            return view.model.accessibilityGranted ? continue1 : openSettings;
        case 2:
            return continue2;
        default:
            return firstSave;
        }
    }

    // The keyboard focus never stays on a control the flow has hidden (a step gone, "Open System
    // Settings" once access is granted), where Tab went on among hidden controls: it goes to the
    // step's first action, with its ring when the person came there by keyboard, else back to the
    // view. `always`: the step changed, so a control of the old step leaves it too.
    function settleFocus(always) {
        const focused = view.Window.activeFocusItem;
        let inside = false;
        for (let item = focused; item && !inside; item = item.parent)
            inside = item === content;
        if (!inside || !always && focused.visible)
            return;
        const target = view.primaryAction();
        if (focused === target)
            return;
        if (focused.visualFocus === true)
            target.forceActiveFocus(Qt.TabFocusReason);
        else
            view.forceActiveFocus();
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
        content.shown = flow.step;
        view.forceActiveFocus();
    }

    OnboardingFlow {
        id: flow

        objectName: "onboardingFlow"
        granted: view.model.accessibilityGranted
        onboarded: view.model.settings.onboarded
        onStepChanged: {
            content.turn(flow.step);
            view.settleFocus(true);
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

            // The step on screen, and the one sliding out (-1: none). A new step enters from 24
            // points to the right while fading in; the old one leaves 24 points to the left while
            // fading out. With reduce motion the content changes at once.
            property int shown: -1
            property int leaving: -1

            function column(step) {
                const name = ["onboardingIntro", "onboardingPermission", "onboardingShortcuts", "onboardingFirstSave"][Math.min(Math.max(step, 0), 3)];
                for (let i = 0; i < content.children.length; ++i) {
                    if (content.children[i].objectName === name)
                        return content.children[i];
                }
                return null;
            }

            function turn(step) {
                const from = Math.min(content.shown, 3);
                content.shown = step;
                leave.complete();
                enter.complete();
                if (Motion.reduceMotion || Math.min(step, 3) === from)
                    return;
                enter.target = content.column(step);
                enter.restart();
                if (from < 0)
                    return;
                content.leaving = from;
                leave.target = content.column(from);
                leave.restart();
            }

            ParallelAnimation {
                id: enter

                property Item target

                NumberAnimation {
                    target: enter.target
                    property: "x"
                    from: 24
                    to: 0
                    duration: Motion.sheet
                    easing.type: Motion.easing
                }
                NumberAnimation {
                    target: enter.target
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: Motion.sheet
                    easing.type: Motion.easing
                }
            }
            ParallelAnimation {
                id: leave

                property Item target

                onFinished: {
                    if (leave.target) {
                        leave.target.x = 0;
                        leave.target.opacity = 1;
                    }
                    content.leaving = -1;
                }

                NumberAnimation {
                    target: leave.target
                    property: "x"
                    from: 0
                    to: -24
                    duration: Motion.sheet
                    easing.type: Motion.easing
                }
                NumberAnimation {
                    target: leave.target
                    property: "opacity"
                    from: 1
                    to: 0
                    duration: Motion.sheet
                    easing.type: Motion.easing
                }
            }

            // Step 0: welcome.
            StepColumn {
                objectName: "onboardingIntro"
                visible: flow.step === 0 || content.leaving === 0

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
                    text: qsTr("Pick up where you left off.")
                    font: Theme.font(30, Font.DemiBold)
                }
                Body {
                    text: qsTr("Save your apps and windows as a workspace, then bring them back where they were.")
                }
                Item {
                    width: 1
                    height: 6 - 18
                }
                PrimaryButton {
                    id: continue0

                    objectName: "onboardingContinue0"
                    anchors.horizontalCenter: parent.horizontalCenter
                    tint: Theme.accentSolid
                    text: qsTr("Continue")
                    onClicked: view.primary()
                }
            }

            // Step 1: the permission.
            StepColumn {
                objectName: "onboardingPermission"
                visible: flow.step === 1 || content.leaving === 1

                SymbolImage {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "macwindow.on.rectangle"
                    tint: Theme.fgMuted
                    size: 44
                }
                Title {
                    text: qsTr("Allow window access.")
                }
                Body {
                    text: qsTr("Kavelo uses Accessibility to restore window positions. Your workspace data stays on this computer.")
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
                        text: view.model.accessibilityGranted ? qsTr("Access granted") : qsTr("Waiting for access…")
                        font: Theme.meta
                        color: Theme.fgMuted
                        textFormat: Text.PlainText
                    }
                }
                PrimaryButton {
                    id: continue1

                    objectName: "onboardingContinue1"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: view.model.accessibilityGranted
                    tint: Theme.accentSolid
                    text: qsTr("Continue")
                    onClicked: view.primary()
                    // One of the two goes as the permission changes.
                    onVisibleChanged: view.settleFocus(false)
                }
                PrimaryButton {
                    id: openSettings

                    objectName: "onboardingOpenSettings"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !view.model.accessibilityGranted
                    tint: Theme.accentSolid
                    text: qsTr("Open System Settings")
                    onClicked: view.primary()
                    // One of the two goes as the permission changes.
                    onVisibleChanged: view.settleFocus(false)
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !view.model.accessibilityGranted
                    text: qsTr("Privacy & Security → Accessibility → turn on Kavelo")
                    font: Theme.font(11, Font.Normal)
                    color: Theme.fgMuted
                    opacity: 0.7
                    textFormat: Text.PlainText
                }
            }

            // Step 2: the two shortcuts.
            StepColumn {
                objectName: "onboardingShortcuts"
                visible: flow.step === 2 || content.leaving === 2

                SymbolImage {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "keyboard"
                    tint: Theme.fgMuted
                    size: 44
                }
                Title {
                    text: qsTr("Two shortcuts to remember.")
                }
                Body {
                    text: qsTr("They work from any app. Click one to change it.")
                }
                Column {
                    width: parent.width
                    spacing: 10

                    Repeater {
                        model: [[SettingsModel.Save, qsTr("Save current desktop"), qsTr("Snapshot every open window into a workspace.")], [SettingsModel.Switcher, qsTr("Open switcher"), qsTr("Jump between saved workspaces.")]]

                        Rectangle {
                            id: shortcutCard

                            required property var modelData
                            // Another program holds the combination: it does nothing from any app.
                            readonly property bool taken: shortcutCard.modelData[0] === SettingsModel.Save ? view.model.settings.saveShortcutUnavailable : view.model.settings.switcherShortcutUnavailable // qmllint disable unqualified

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
                                    width: shortcutRow.width - recorder.width - 12
                                    spacing: 2

                                    Text {
                                        text: shortcutCard.modelData[1]
                                        font: Theme.font(13, Font.Medium)
                                        color: Theme.fg
                                        textFormat: Text.PlainText
                                    }
                                    // What the action does; while a recording lasts, why
                                    // the combination just pressed was refused, and while
                                    // another program holds the combination, that it is
                                    // taken: as the settings' shortcut rows say it.
                                    Text {
                                        objectName: "onboardingShortcutNote" + shortcutCard.modelData[0]
                                        width: texts.width
                                        text: recorder.refusal.length > 0 ? recorder.refusal : shortcutCard.taken ? qsTr("Taken by another app — pick a different combination.") : shortcutCard.modelData[2]
                                        font: Theme.font(11.5, Font.Normal)
                                        color: Theme.fgMuted
                                        wrapMode: Text.WordWrap
                                        textFormat: Text.PlainText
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
                    id: continue2

                    objectName: "onboardingContinue2"
                    anchors.horizontalCenter: parent.horizontalCenter
                    tint: Theme.accentSolid
                    text: qsTr("Continue")
                    onClicked: view.primary()
                }
            }

            // Step 3: the first save.
            StepColumn {
                objectName: "onboardingFirstSave"
                visible: flow.step >= 3 || content.leaving === 3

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
                    text: qsTr("Save your first workspace.")
                }
                Body {
                    text: qsTr("Review what's open, remove anything private, then save. Tabs and folders are optional in Settings.")
                }
                PrimaryButton {
                    id: firstSave

                    objectName: "onboardingSave"
                    anchors.horizontalCenter: parent.horizontalCenter
                    tint: Theme.accentSolid
                    text: qsTr("Save current desktop")
                    onClicked: view.primary()
                }
                RowButton {
                    objectName: "onboardingSkip"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Skip for now")
                    Accessible.name: text
                    onClicked: flow.finish(view.model, false)

                    contentItem: Text {
                        text: qsTr("Skip for now")
                        font: Theme.font(12, Font.Normal)
                        color: Theme.fgMuted
                        textFormat: Text.PlainText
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
        textFormat: Text.PlainText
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
        textFormat: Text.PlainText
    }
}
