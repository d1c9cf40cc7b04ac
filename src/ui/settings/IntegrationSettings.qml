pragma ComponentBehavior: Bound

import QtQuick
import Kavelo.Theme
import Kavelo.Settings
import Kavelo.Components
import Kavelo.Model

// The Integrations pane: one switch per context integration, the ones that cannot be offered
// with their reason, and what works without any.
Column {
    id: pane

    required property AppModel model
    // The enabled integrations, as a script array.
    readonly property var enabledAdapters: pane.model.settings.enabledAdapters

    objectName: "integrationSettings"
    spacing: 0

    SettingsGroup {
        width: pane.width
        title: qsTr("Context integrations")
        footer: qsTr("Each integration is off by default. The simulated desktop asks for no permission when one is first used; an application can still refuse it. Window positions work without any of these.")

        Repeater {
            model: SettingsLogic.adapters

            SettingRow {
                id: adapterRow

                required property var modelData

                objectName: "adapterRow_" + modelData.id
                title: modelData.name
                subtitle: modelData.privacyNote

                SettingSwitch {
                    objectName: "adapter_" + adapterRow.modelData.id
                    anchors.verticalCenter: parent.verticalCenter
                    text: adapterRow.modelData.name
                    checked: pane.enabledAdapters.includes(adapterRow.modelData.id)
                    onClicked: pane.model.settings.setAdapterEnabled(adapterRow.modelData.id, !checked)
                }
            }
        }

        Repeater {
            model: SettingsLogic.unavailableAdapters

            SettingRow {
                id: unavailableRow

                required property var modelData

                title: modelData.name
                subtitle: modelData.reason

                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "lock.shield"
                    tint: Theme.fgMuted
                    size: 16
                }
            }
        }
    }

    SettingsGroup {
        width: pane.width
        title: qsTr("Always works")

        GroupRow {
            verticalPadding: 10

            Text {
                width: parent.width
                text: qsTr("Documents and folders that apps report themselves (TextEdit, Preview, Xcode, Ghostty…) are reopened without an integration.")
                font: Theme.font(12, Font.Normal)
                color: Theme.fgMuted
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
            }
        }
    }
}
