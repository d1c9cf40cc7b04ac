import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components
import Kavelo.MenuBar

// The content of the menu-bar window (opened by the tray icon): the saved count, the live card
// (or the setup row while the permission is missing), the shelf of workspaces and the footer.
// Every action asks its host to close the window (`closeRequested()`); refreshing the live card
// does not. Here nothing else would close it: a restore's panel opens without taking the focus,
// so the window would stay over the desktop being restored.
Rectangle {
    id: view

    required property AppModel model
    signal closeRequested


    objectName: "menuBarView"
    implicitWidth: 330
    implicitHeight: layout.implicitHeight
    radius: 10
    color: Theme.surface
    border.width: 1
    border.color: Qt.rgba(Theme.hairlineStrong.r, Theme.hairlineStrong.g, Theme.hairlineStrong.b, 0.7 * Theme.hairlineStrong.a)

    Column {
        id: layout

        width: parent.width

        // Header.
        Item {
            width: parent.width
            height: 11 + 22 + 3

            Row {
                anchors.left: parent.left
                anchors.leftMargin: 14
                y: 11
                height: 22
                spacing: 6

                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    source: "image://brand/menubar/" + Theme.fg.toString().substring(1)
                    sourceSize.width: 18
                    sourceSize.height: 18
                    width: 18
                    height: 18
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Kavelo")
                    font: Theme.font(13, Font.DemiBold)
                    color: Theme.fg
                    textFormat: Text.PlainText
                }
            }
            Text {
                id: countLabel

                objectName: "menuBarCount"
                anchors.right: parent.right
                anchors.rightMargin: 14
                y: 11 + (22 - height) / 2
                text: MenuBarLogic.savedCount(view.model.workspaces.count)
                // As wide as its widest digits: the count keeps its place as it changes.
                width: Theme.countWidth(countLabel.font, countLabel.text)
                horizontalAlignment: Text.AlignRight
                font: Theme.meta
                color: Theme.fgMuted
                textFormat: Text.PlainText
            }
        }

        // Current desktop: the live card, or the way to finish the setup.
        Item {
            width: parent.width
            height: view.model.accessibilityGranted ? nowCard.implicitHeight + 16 : setupRow.implicitHeight + 12

            NowCard {
                id: nowCard

                x: 8
                y: 8
                width: parent.width - 16
                visible: view.model.accessibilityGranted
                now: view.model.now
                capturing: view.model.capturing
                compact: true
                onRefreshRequested: view.model.refreshNow()
                onSaveRequested: {
                    view.model.beginCapture();
                    view.closeRequested();
                }
            }

            HoverRow {
                id: setupRow

                objectName: "menuBarSetup"
                x: 6
                y: 6
                width: parent.width - 12
                visible: !view.model.accessibilityGranted
                text: qsTr("Finish setup — Accessibility needed")
                Accessible.name: text
                onClicked: {
                    view.model.openMain();
                    view.closeRequested();
                }

                contentItem: Row {
                    spacing: 6

                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "exclamationmark.triangle"
                        tint: Theme.fgMuted
                        size: 14
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: setupRow.text
                        font: Theme.font(13, Font.Normal)
                        color: Theme.fgMuted
                        textFormat: Text.PlainText
                    }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.hairline
        }

        // The shelf, or the empty state (not while a file the list lacks is settling).
        Column {
            objectName: "menuBarEmpty"
            visible: view.model.workspaces.count === 0 && !view.model.librarySettling
            width: parent.width
            padding: 14
            spacing: 3

            Text {
                text: qsTr("No workspaces yet")
                font: Theme.font(13, Font.Medium)
                color: Theme.fg
                textFormat: Text.PlainText
            }
            Text {
                width: parent.width - 28
                text: qsTr("Save what's open now and it shows up here, one click from coming back.")
                wrapMode: Text.WordWrap
                font: Theme.font(12, Font.Normal)
                color: Theme.fgMuted
                textFormat: Text.PlainText
            }
        }

        // A workspace on its way: the list is empty while a file it lacks settles.
        Column {
            objectName: "menuBarSettling"
            visible: view.model.workspaces.count === 0 && view.model.librarySettling
            width: parent.width
            padding: 14
            spacing: 3

            Text {
                width: parent.width - 28
                text: qsTr("A workspace file is being changed.")
                wrapMode: Text.WordWrap
                font: Theme.font(13, Font.Medium)
                color: Theme.fg
                textFormat: Text.PlainText
            }
            Text {
                width: parent.width - 28
                text: qsTr("Its workspace shows here once the file has stopped changing for a few seconds.")
                wrapMode: Text.WordWrap
                font: Theme.font(12, Font.Normal)
                color: Theme.fgMuted
                textFormat: Text.PlainText
            }
        }

        ListView {
            id: shelf

            objectName: "menuBarShelf"
            visible: view.model.workspaces.count > 0
            width: parent.width
            height: visible ? MenuBarLogic.shelfHeight(view.model.workspaces.count) : 0
            topMargin: 6
            bottomMargin: 6
            leftMargin: 6
            rightMargin: 6
            spacing: 0
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: view.model.workspaces

            T.ScrollBar.vertical: ThemedScrollBar {
                policy: T.ScrollBar.AlwaysOn
                visible: shelf.contentHeight > shelf.height
            }

            delegate: ShelfRow {
                id: shelfDelegate

                required property int index

                objectName: "shelfRow" + shelfDelegate.index
                width: shelf.width - 12 // qmllint disable unqualified
                appModel: view.model // qmllint disable unqualified
                onActionTaken: view.closeRequested() // qmllint disable unqualified
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.hairline
        }

        // Footer.
        Column {
            width: parent.width
            padding: 6
            spacing: 1

            FooterRow {
                objectName: "menuBarLastSession"
                visible: view.model.sessions.count > 0
                text: qsTr("Restore last session")
                symbol: "clock.arrow.circlepath"
                enabled: view.model.canRestoreLastSession
                onClicked: {
                    view.model.restore(view.model.sessions.at(0), "keep");
                    view.closeRequested();
                }
            }
            // Automatic snapshots that fail are said here too, where the last session is
            // restored: the one offered is older than the person thinks.
            Text {
                objectName: "menuBarSessionError"
                visible: view.model.autoSnapshotError.length > 0
                width: parent.width - 12
                leftPadding: 8
                rightPadding: 8
                topPadding: 2
                bottomPadding: 4
                text: view.model.autoSnapshotError
                font: Theme.meta
                color: Theme.destructive
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
            }
            FooterRow {
                id: relaunchRow

                objectName: "menuBarRelaunch"
                visible: MenuBarLogic.updateRow(view.model.updates.hasReadyVersion, view.model.updates.hasAvailableVersion) === "ready"
                text: qsTr("Relaunch to update · ") + view.model.updates.readyVersion
                symbol: "arrow.clockwise"
                accent: true
                enabled: view.model.canRelaunchForUpdate
                onClicked: {
                    view.model.updates.installAndRelaunch();
                    view.closeRequested();
                }

                ThemedToolTip {
                    objectName: "menuBarRelaunchTip"
                    shown: relaunchRow.hovered
                    text: qsTr("The update is ready. It will also install when you quit Kavelo.")
                }
            }
            FooterRow {
                objectName: "menuBarUpdate"
                visible: MenuBarLogic.updateRow(view.model.updates.hasReadyVersion, view.model.updates.hasAvailableVersion) === "available"
                text: qsTr("Update available · ") + view.model.updates.availableVersion
                symbol: "arrow.down.circle"
                enabled: view.model.updates.canCheckForUpdates
                onClicked: {
                    view.model.updates.checkNow();
                    view.closeRequested();
                }
            }
            FooterRow {
                objectName: "menuBarOpen"
                text: qsTr("Open Kavelo")
                keycap: MenuBarLogic.globalKeycap(view.model.settings.switcherShortcutLabel, view.model.settings.shortcutsEnabled, view.model.settings.switcherShortcutUnavailable)
                onClicked: {
                    view.model.openMain();
                    view.closeRequested();
                }
            }
            FooterRow {
                objectName: "menuBarSettings"
                text: qsTr("Settings…")
                keycap: "Ctrl+,"
                onClicked: {
                    view.model.openMain();
                    view.model.showingSettings = true;
                    view.closeRequested();
                }
            }
            FooterRow {
                objectName: "menuBarQuit"
                text: qsTr("Quit Kavelo")
                onClicked: Qt.quit()
            }
        }
    }

    // A footer row: an optional symbol, the text, an optional keycap at the trailing edge.
    component FooterRow: HoverRow {
        id: footerRow

        property string symbol
        property string keycap
        property bool accent: false

        width: footerRow.parent ? footerRow.parent.width - 12 : 0
        Accessible.name: footerRow.text

        contentItem: Item {
            implicitHeight: 20
            opacity: footerRow.enabled ? 1 : 0.45

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: footerRow.symbol.length > 0
                    name: footerRow.symbol
                    tint: footerRow.accent ? Theme.accent : Theme.fg
                    size: 14
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: footerRow.text
                    font: Theme.font(13, Font.Normal)
                    color: footerRow.accent ? Theme.accent : Theme.fg
                    textFormat: Text.PlainText
                }
            }
            Keycap {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: footerRow.keycap.length > 0
                text: footerRow.keycap
                opacity: 0.8
            }
        }
    }
}
