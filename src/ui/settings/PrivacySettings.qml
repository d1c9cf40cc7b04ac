pragma ComponentBehavior: Bound

import QtQuick
import Kavelo.Theme
import Kavelo.Settings
import Kavelo.Components
import Kavelo.Model

// The Privacy pane: the applications and websites capture leaves out, where the data lives, and
// deleting every saved workspace.
Column {
    id: pane

    required property AppModel model
    readonly property SettingsModel settings: pane.model.settings
    // The text of the website field, and the host it stands for ("" when none).
    property string domain
    readonly property string normalizedDomain: SettingsLogic.normalizedDomain(pane.domain)
    // The running applications' menu, read again whenever the settings change.
    readonly property var runningApps: {
        pane.settings.excludedBundleIdentifiers;
        return SettingsLogic.runningAppsMenu(pane.model.runningApplications());
    }

    function addDomain() {
        if (pane.normalizedDomain.length === 0)
            return;
        pane.settings.addExcludedDomain(pane.normalizedDomain);
        pane.domain = "";
    }

    objectName: "privacySettings"
    spacing: 0

    SettingsGroup {
        width: pane.width
        title: qsTr("Never capture")
        footer: qsTr("Password managers and system security windows are always excluded. You can also untick individual windows when saving.")

        Repeater {
            model: SettingsLogic.ascending(pane.settings.excludedBundleIdentifiers)

            GroupRow {
                id: appRow

                required property string modelData
                readonly property string appName: pane.model.applicationName(modelData)

                objectName: "excludedApp_" + modelData

                Row {
                    width: parent.width
                    spacing: 8

                    AppIconView {
                        anchors.verticalCenter: parent.verticalCenter
                        bundleIdentifier: appRow.modelData
                        size: 18
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 18 - 16 - 16
                        text: appRow.appName
                        font: Theme.font(13, Font.Normal)
                        color: Theme.fg
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                    PressButton {
                        objectName: "removeApp_" + appRow.modelData
                        anchors.verticalCenter: parent.verticalCenter
                        pressScale: 1
                        // The symbol's own size (its picture is drawn at twice the size).
                        implicitWidth: 16
                        implicitHeight: 16
                        Accessible.role: Accessible.Button
                        Accessible.name: qsTr("Remove ") + appRow.appName
                        onClicked: pane.settings.removeExcludedBundleIdentifier(appRow.modelData)

                        contentItem: SymbolImage {
                            name: "xmark.circle.fill"
                            tint: Theme.fgMuted
                            size: 16
                        }
                    }
                }
            }
        }

        GroupRow {
            verticalPadding: 8

            MenuButton {
                objectName: "excludeRunningApp"
                text: qsTr("Exclude a running app…")
                itemPrefix: "runningApp"
                entries: pane.runningApps.map(app => app.title)
                entryIcons: pane.runningApps.map(app => app.bundleIdentifier)
                onChosen: index => pane.settings.addExcludedBundleIdentifier(pane.runningApps[index].bundleIdentifier)
            }
        }
    }

    SettingsGroup {
        width: pane.width
        title: qsTr("Excluded websites")
        footer: qsTr("Kavelo skips matching domains and all of their subdomains when capturing browser context.")

        Repeater {
            model: SettingsLogic.ascending(pane.settings.excludedDomains)

            GroupRow {
                id: domainRow

                required property string modelData

                objectName: "excludedDomain_" + modelData

                Row {
                    width: parent.width
                    spacing: 8

                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "globe"
                        tint: Theme.fgMuted
                        size: 16
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 16 - 16 - 16
                        text: domainRow.modelData
                        font: Theme.font(13, Font.Normal)
                        color: Theme.fg
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                    PressButton {
                        objectName: "removeDomain_" + domainRow.modelData
                        anchors.verticalCenter: parent.verticalCenter
                        pressScale: 1
                        // The symbol's own size (its picture is drawn at twice the size).
                        implicitWidth: 16
                        implicitHeight: 16
                        Accessible.role: Accessible.Button
                        Accessible.name: qsTr("Allow ") + domainRow.modelData
                        onClicked: pane.settings.removeExcludedDomain(domainRow.modelData)

                        contentItem: SymbolImage {
                            name: "xmark.circle.fill"
                            tint: Theme.fgMuted
                            size: 16
                        }
                    }
                }
            }
        }

        GroupRow {
            verticalPadding: 6

            Row {
                width: parent.width
                spacing: 8

                TextInput {
                    id: field

                    objectName: "domainField"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - exclude.width - 8
                    text: pane.domain
                    font: Theme.font(13, Font.Normal)
                    color: Theme.fg
                    selectionColor: Theme.accentSoft
                    clip: true
                    activeFocusOnTab: true
                    Accessible.role: Accessible.EditableText
                    Accessible.name: qsTr("Website")
                    onTextEdited: pane.domain = text
                    onAccepted: pane.addDomain()

                    Text {
                        anchors.fill: parent
                        visible: field.text.length === 0
                        text: "example.com"
                        font: field.font
                        color: Theme.fgMuted
                        textFormat: Text.PlainText
                    }
                }
                SecondaryButton {
                    id: exclude

                    objectName: "excludeDomain"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Exclude")
                    enabled: pane.normalizedDomain.length > 0
                    onClicked: pane.addDomain()
                }
            }
        }
    }

    SettingsGroup {
        width: pane.width
        title: qsTr("Your data")
        footer: qsTr("Workspaces are plain JSON on this computer. Nothing is uploaded, and window titles, paths and URLs are never written to logs.")

        SettingRow {
            title: qsTr("Stored at")

            PressButton {
                id: storedAt

                objectName: "storedAt"
                anchors.verticalCenter: parent.verticalCenter
                pressScale: 1
                text: SettingsLogic.abbreviatingHome(pane.model.workspaceFolderPath())
                onClicked: pane.model.showWorkspaceFolder()

                contentItem: Text {
                    text: storedAt.text
                    font: Theme.mono
                    color: Theme.accent
                    textFormat: Text.PlainText
                }
            }
        }

        SettingRow {
            objectName: "deleteAllDataRow"
            title: qsTr("Delete all workspace data")
            // While the files go (off the main thread), the row says so and offers nothing more.
            subtitle: pane.model.deletingAllData ? qsTr("Deleting all workspace data…") : ""

            SecondaryButton {
                id: wipe

                objectName: "deleteAllData"
                anchors.verticalCenter: parent.verticalCenter
                enabled: !pane.model.deletingAllData
                text: qsTr("Delete…")
                contentItem: Text {
                    text: wipe.text
                    font: wipe.font
                    color: Theme.destructive
                    textFormat: Text.PlainText
                }
                onClicked: confirmWipe.open()
            }
        }
    }

    ThemedDialog {
        id: confirmWipe

        objectName: "confirmDeleteAll"
        title: qsTr("Delete all saved workspaces?")
        actionText: qsTr("Delete Everything")
        onConfirmed: pane.model.deleteAllData()
    }
}
