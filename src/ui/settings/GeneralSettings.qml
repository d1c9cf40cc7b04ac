pragma ComponentBehavior: Bound

import QtQuick
import Kavelo.Theme
import Kavelo.Settings
import Kavelo.Components
import Kavelo.Model

// The General pane: appearance, launch at login, the permission, updates, automatic session
// snapshots with their history, and the two global shortcuts. Everything is read from the model
// and written through it.
Column {
    id: pane

    required property AppModel model
    readonly property SettingsModel settings: pane.model.settings
    readonly property var updateRow: SettingsLogic.updateRow(pane.model.updates, pane.model.canRelaunchForUpdate)
    readonly property var updatesGroup: SettingsLogic.updatesGroup(pane.model.updates.hasFeed)
    readonly property var intervals: pane.settings.autoSnapshotIntervals
    readonly property var intervalLabels: [qsTr("Off"), qsTr("Every 5 minutes"), qsTr("Every 10 minutes"), qsTr("Every 30 minutes"), qsTr("Every hour")]
    readonly property int sessionCount: history.count

    objectName: "generalSettings"
    spacing: 0

    // The login item's status is read again whenever the pane is shown and the window comes back;
    // a shortcut another program held is tried again when the window comes back.
    Component.onCompleted: pane.model.loginItem.refresh()

    Connections {
        target: pane.Window.window

        function onActiveChanged() {
            if (pane.Window.window.active) {
                pane.model.loginItem.refresh();
                pane.model.retryShortcuts();
            }
        }
    }

    SessionList {
        id: history

        model: pane.model
    }

    SettingsGroup {
        width: pane.width
        title: qsTr("Appearance")

        SettingRow {
            title: qsTr("Theme")

            Segmented {
                objectName: "themePicker"
                segmentPrefix: "theme"
                options: ["system", "light", "dark"]
                labels: [qsTr("System"), qsTr("Light"), qsTr("Dark")]
                selection: pane.settings.appearance
                onActivated: option => pane.settings.appearance = option
            }
        }
    }

    SettingsGroup {
        width: pane.width
        title: qsTr("General")

        SettingRow {
            objectName: "loginRow"
            title: qsTr("Open Kavelo at login")
            subtitle: SettingsLogic.loginSubtitle(pane.model.loginItem.status, pane.model.loginItem.errorMessage)

            SecondaryButton {
                objectName: "allowLoginItem"
                anchors.verticalCenter: parent.verticalCenter
                visible: SettingsLogic.loginNeedsApproval(pane.model.loginItem.status)
                text: qsTr("Allow in Settings")
                onClicked: pane.model.loginItem.openSystemSettings()
            }
            SettingSwitch {
                objectName: "loginSwitch"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Open Kavelo at login")
                checked: SettingsLogic.loginSwitchOn(pane.model.loginItem.status)
                onClicked: pane.model.loginItem.setEnabled(!checked)
            }
        }

        SettingRow {
            title: qsTr("Accessibility")
            subtitle: qsTr("Lets Kavelo read window titles and positions, and move windows back.")

            Row {
                objectName: "accessibilityGranted"
                anchors.verticalCenter: parent.verticalCenter
                visible: pane.model.accessibilityGranted
                spacing: 5

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: Theme.success
                }
                Text {
                    text: qsTr("Granted")
                    font: Theme.meta
                    color: Theme.fgMuted
                    textFormat: Text.PlainText
                }
            }
            SecondaryButton {
                objectName: "openAccessibility"
                anchors.verticalCenter: parent.verticalCenter
                visible: !pane.model.accessibilityGranted
                text: qsTr("Open System Settings")
                onClicked: pane.model.requestAccessibility()
            }
        }
    }

    SettingsGroup {
        width: pane.width
        title: qsTr("Updates")
        footer: pane.updatesGroup.footer

        SettingRow {
            objectName: "automaticUpdatesRow"
            title: qsTr("Automatic updates")
            subtitle: pane.updatesGroup.automaticSubtitle

            SettingSwitch {
                objectName: "automaticUpdates"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Automatic updates")
                enabled: pane.updatesGroup.automaticEnabled
                checked: pane.model.updates.automaticUpdates && pane.updatesGroup.automaticEnabled
                onClicked: pane.model.updates.setAutomaticUpdates(!checked)
            }
        }

        SettingRow {
            objectName: "updateRow"
            title: pane.updateRow.title
            subtitle: pane.updateRow.subtitle

            // The button's tooltip says why it cannot be used; the area takes the pointer, since a
            // disabled button does not.
            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: updateButton.implicitWidth
                height: updateButton.implicitHeight

                SecondaryButton {
                    id: updateButton

                    objectName: "updateButton"
                    anchors.fill: parent
                    text: pane.updateRow.button
                    enabled: pane.updateRow.enabled
                    Accessible.description: pane.updateRow.help
                    onClicked: {
                        if (pane.updateRow.relaunches)
                            pane.model.updates.installAndRelaunch();
                        else
                            pane.model.updates.checkNow();
                    }
                }
                HoverHandler {
                    id: updateHover
                }
                ThemedToolTip {
                    objectName: "updateButtonTip"
                    shown: updateHover.hovered
                    text: pane.updateRow.help
                }
            }
        }
    }

    SettingsGroup {
        width: pane.width
        title: qsTr("Auto-snapshot")
        footer: qsTr("Off by default. When enabled, saves changed sessions on this computer and keeps the latest five. Uses your app exclusions and enabled integrations. Sleep and shutdown captures are best-effort; periodic saves provide recovery after a crash.")

        SettingRow {
            title: qsTr("Save the last session")

            MenuButton {
                objectName: "intervalPicker"
                anchors.verticalCenter: parent.verticalCenter
                width: 160
                bordered: true
                entries: pane.intervalLabels
                currentIndex: Math.max(0, pane.intervals.indexOf(pane.settings.autoSnapshotMinutes))
                text: pane.intervalLabels[currentIndex]
                Accessible.name: qsTr("Snapshot interval")
                onChosen: index => pane.settings.autoSnapshotMinutes = pane.intervals[index]
            }
        }

        GroupRow {
            visible: pane.model.autoSnapshotError.length > 0
            verticalPadding: 8

            Text {
                objectName: "autoSnapshotError"
                width: parent.width
                text: pane.model.autoSnapshotError
                font: Theme.meta
                color: Theme.destructive
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
            }
        }

        SettingRow {
            objectName: "lastSavedRow"
            visible: pane.sessionCount > 0
            title: qsTr("Last saved")
            subtitle: history.count > 0 ? history.times[0] : ""

            SecondaryButton {
                objectName: "restoreLastSession"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Restore last session")
                enabled: pane.model.canRestoreLastSession
                onClicked: history.restore(0)
            }
        }

        SettingRow {
            objectName: "savedSessionsRow"
            visible: pane.sessionCount > 0
            title: qsTr("Saved sessions")

            MenuButton {
                id: earlier

                objectName: "restoreEarlier"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Restore earlier…")
                entries: history.times
                onChosen: index => history.restore(index)
            }
            SecondaryButton {
                objectName: "deleteHistory"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Delete history")
                onClicked: pane.model.deleteSessionHistory()
            }
        }
    }

    SettingsGroup {
        width: pane.width
        title: qsTr("Shortcuts")
        footer: qsTr("Click a shortcut and press a new combination. Include Ctrl, Alt or Meta. Press Backspace while recording to go back to the default.")

        SettingRow {
            title: qsTr("Global shortcuts")
            subtitle: qsTr("Work in any app, even when Kavelo isn't in front.")

            SettingSwitch {
                objectName: "globalShortcuts"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Global shortcuts")
                checked: pane.settings.shortcutsEnabled
                onClicked: pane.settings.shortcutsEnabled = !checked
            }
        }

        ShortcutRow {
            appModel: pane.model
            action: SettingsModel.Save
            title: qsTr("Save current desktop")
            unavailable: pane.settings.saveShortcutUnavailable
        }
        ShortcutRow {
            appModel: pane.model
            action: SettingsModel.Switcher
            title: qsTr("Open switcher")
            unavailable: pane.settings.switcherShortcutUnavailable
        }
    }

    // One global shortcut: its recorder, and the note when another program holds it or why the
    // combination just pressed was refused.
    component ShortcutRow: SettingRow {
        id: shortcutRow

        required property AppModel appModel
        required property int action
        required property bool unavailable

        objectName: "shortcutRow" + shortcutRow.action
        enabled: shortcutRow.appModel.settings.shortcutsEnabled
        subtitle: recorder.refusal.length > 0 ? recorder.refusal : shortcutRow.unavailable ? qsTr("Taken by another app — pick a different combination.") : ""

        ShortcutRecorder {
            id: recorder

            objectName: "recorder" + shortcutRow.action
            anchors.verticalCenter: parent.verticalCenter
            model: shortcutRow.appModel
            action: shortcutRow.action
        }
    }
}
