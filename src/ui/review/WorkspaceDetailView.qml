import QtQuick
import Kavelo.Review
import QtQuick.Templates as T
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components

// The detail sheet of one workspace (600 × 620): rename in place, the layout and its contents,
// the clean-slate choice (stored at once), "Update from Current Desktop", export, duplicate,
// "Done" (Escape) and "Restore workspace" (Return). `closed()` asks the host to close the sheet;
// an edited name is stored when the sheet leaves, however it leaves.
FocusScope {
    id: view

    required property AppModel model
    required property workspaceRef workspace
    property bool hasLeft: false
    // The workspace's name as stored now (it follows a rename made in the sheet).
    readonly property string storedName: detail.storedName
    // Whether the person changed the name field from the stored name it last showed (`shownName`):
    // an edit back to that name is none, so that leaving the field then keeps a name another
    // program gave the workspace meanwhile.
    property bool nameEdited: false
    property string shownName: view.workspace.name

    signal closed

    objectName: "workspaceDetailView"
    implicitWidth: 600
    implicitHeight: 620
    focus: true

    // Stores an edited name once, when the sheet leaves the screen.
    function leave() {
        if (view.hasLeft)
            return;
        view.hasLeft = true;
        if (view.nameEdited)
            detail.submitName(nameField.text);
    }

    // Makes the view as a new one is, for the sheet's next opening: the name field shows the
    // workspace's name with no selection, no undo history and no focus, the contents scrolled to
    // the top, the menu closed and the picker on the workspace's own choice. Nothing is stored
    // until the view is shown again (`begin`).
    function reset() {
        view.hasLeft = true;
        workspaceMenu.close();
        nameField.text = "";
        nameField.text = Qt.binding(() => view.workspace.name);
        view.shownName = Qt.binding(() => view.workspace.name);
        view.nameEdited = false;
        nameField.deselect();
        // Whichever item inside had the focus gives it up, as none has it in a new view.
        focusRest.focus = true;
        focusRest.focus = false;
        scroller.scrollToTop();
        detail.restart();
    }

    // The view is on screen again: an edited name is stored when it next leaves.
    function begin() {
        view.hasLeft = false;
    }

    function done() {
        view.leave();
        view.closed();
    }

    function restore() {
        if (!restoreButton.enabled)
            return;
        view.leave();
        const workspace = detail.current;
        const mode = detail.cleanSlate;
        view.closed();
        view.model.restore(workspace, mode);
    }

    function updateFromDesktop() {
        workspaceMenu.close();
        view.leave();
        const workspace = detail.current;
        view.closed();
        view.model.beginCapture(workspace, false);
    }

    // Escape is "Done". Return is "Restore workspace", except while the name is being edited: there
    // it only submits the name (the field ignores the key after its own submit, so it arrives here
    // too).
    Keys.onEscapePressed: view.done()
    Keys.onReturnPressed: {
        if (!nameField.activeFocus)
            view.restore();
    }
    Keys.onEnterPressed: {
        if (!nameField.activeFocus)
            view.restore();
    }

    Component.onDestruction: view.leave()

    // The field shows the name that holds unless the person is changing it: a rename that failed
    // gives the name kept back, one to a taken name shows the name the save gave.
    onStoredNameChanged: {
        if (view.nameEdited)
            return;
        nameField.text = view.storedName;
        view.shownName = view.storedName;
    }

    WorkspaceDetail {
        id: detail

        model: view.model
        workspace: view.workspace
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.canvas
    }

    // Takes the focus from the item that has it when the view is reset.
    Item {
        id: focusRest

        Accessible.ignored: true
    }

    // A click outside the name field ends its editing.
    MouseArea {
        anchors.fill: parent
        onClicked: view.forceActiveFocus()
    }

    Column {
        anchors.fill: parent
        spacing: 0

        // Header.
        Item {
            width: parent.width
            height: 40 + 48

            Row {
                x: 24
                y: 24
                spacing: 14

                // The icon and colour as stored now, as the name is: they follow a change to the
                // file made while the sheet is open.
                IconTile {
                    objectName: "detailIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: detail.current.icon
                    tileColor: Theme.color(detail.current.color)
                    size: 40
                }

                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4

                    Item {
                        width: 600 - 48 - 40 - 14
                        height: nameField.implicitHeight

                        // The cue that the name can be edited: a plate under it while the pointer
                        // is over it, an outline while it has the keyboard focus.
                        Rectangle {
                            objectName: "detailNameCue"
                            anchors.fill: parent
                            anchors.leftMargin: -6
                            anchors.rightMargin: -6
                            visible: nameHover.hovered || nameField.activeFocus
                            radius: Theme.controlRadius
                            color: nameField.activeFocus ? Theme.surface : Theme.muted
                            border.width: nameField.activeFocus ? 2 : 1
                            border.color: nameField.activeFocus ? Theme.accent : Theme.hairline
                            Accessible.ignored: true
                        }
                        HoverHandler {
                            id: nameHover

                            cursorShape: Qt.IBeamCursor
                        }

                        TextInput {
                            id: nameField

                            objectName: "detailName"
                            anchors.fill: parent
                            activeFocusOnTab: true
                            text: view.workspace.name
                            font: Theme.font(23, Font.DemiBold)
                            color: Theme.fg
                            selectionColor: Theme.accentSoft
                            selectedTextColor: Theme.fg
                            selectByMouse: true
                            clip: true
                            Accessible.role: Accessible.EditableText
                            Accessible.name: qsTr("Workspace name")
                            // Submit: the name is stored, and the field shows it as stored.
                            onAccepted: {
                                nameField.text = view.nameEdited ? detail.submitName(nameField.text) : view.storedName;
                                view.shownName = nameField.text;
                                view.nameEdited = false;
                            }
                            onTextEdited: view.nameEdited = nameField.text !== view.shownName
                            // A name longer than the field shows its start whenever it is not
                            // being edited: when the sheet opens, and once the editing ends.
                            onTextChanged: showStart.restart()
                            onActiveFocusChanged: showStart.restart()

                            // (Once the field has laid the new text out.)
                            Timer {
                                id: showStart

                                interval: 0
                                onTriggered: {
                                    if (nameField.activeFocus)
                                        return;
                                    nameField.cursorPosition = 0;
                                    nameField.ensureVisible(0);
                                }
                            }
                        }
                        Text {
                            anchors.fill: parent
                            visible: nameField.text.length === 0
                            text: qsTr("Workspace name")
                            font: nameField.font
                            color: Theme.fgMuted
                            opacity: 0.6
                            Accessible.ignored: true
                            textFormat: Text.PlainText
                        }
                    }
                    Text {
                        objectName: "detailSaved"
                        text: qsTr("Saved ") + TextHelpers.relative(detail.savedAt, TextHelpers.clock)
                        font: Theme.meta
                        color: Theme.fgMuted
                        textFormat: Text.PlainText
                    }
                }
            }
        }

        // The layout, the clean-slate choice and the contents, which scroll together; the list
        // makes only the contents' rows that are in sight.
        SnapshotTreeList {
            id: scroller

            objectName: "detailScroller"
            width: parent.width
            height: view.height - 88 - footer.height - 1
            inset: 24
            snapshot: detail.record.snapshot

            // The list makes the header in a context of its own, which Qt 6.4 refuses for a bound
            // component: this file's components are not bound. The header reads this view's ids,
            // which the lint cannot follow into a component.
            // qmllint disable unqualified
            header: Item {
                width: scroller.width
                height: content.height + 8 + scroller.padding

                Column {
                    id: content

                    x: 24
                    width: scroller.width - 48
                    spacing: 20

                    // Preview card.
                    Rectangle {
                        width: parent.width
                        height: 200
                        radius: 12
                        color: Theme.surface
                        border.width: 1
                        border.color: Theme.hairline

                        LayoutThumbnail {
                            objectName: "detailPicture"
                            anchors.fill: parent
                            anchors.margins: 20
                            snapshot: detail.record.snapshot
                            tint: Theme.color(detail.current.color)
                            iconSize: 20
                        }
                    }

                    // Statistics.
                    Item {
                        width: parent.width
                        height: stats.height

                        Row {
                            id: stats

                            spacing: 14

                            Repeater {
                                model: [
                                    { name: "detailApplications", symbol: "square.stack", text: detail.applicationsText },
                                    { name: "detailWindows", symbol: "macwindow", text: detail.windowsText },
                                    { name: "detailDisplays", symbol: "display", text: detail.displaysText },
                                    { name: "detailDesktops", symbol: "rectangle.3.group", text: detail.desktopsText }
                                ]

                                Row {
                                    required property var modelData

                                    visible: modelData.text.length > 0
                                    spacing: 4

                                    SymbolImage {
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: parent.modelData.symbol
                                        size: 12
                                        tint: Theme.fgMuted
                                    }
                                    Text {
                                        objectName: parent.modelData.name
                                        text: parent.modelData.text
                                        font: Theme.meta
                                        color: Theme.fgMuted
                                        textFormat: Text.PlainText
                                    }
                                }
                            }
                        }
                        Text {
                            objectName: "detailLastRestored"
                            anchors.right: parent.right
                            visible: !isNaN(detail.lastRestoredAt)
                            text: visible ? qsTr("Last restored ") + TextHelpers.relative(detail.lastRestoredAt, TextHelpers.clock) : ""
                            font: Theme.meta
                            color: Theme.fgMuted
                            textFormat: Text.PlainText
                        }
                    }

                    // The clean-slate choice.
                    Column {
                        width: parent.width
                        spacing: 8

                        Row {
                            spacing: 10

                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTr("When restoring")
                                font: Theme.font(13, Font.Normal)
                                color: Theme.fg
                                textFormat: Text.PlainText
                            }

                            Rectangle {
                                objectName: "cleanSlatePicker"
                                width: choices.width + 4
                                height: choices.height + 4
                                radius: Theme.controlRadius
                                color: Theme.muted
                                border.width: 1
                                border.color: Theme.hairline
                                Accessible.role: Accessible.RadioButton
                                Accessible.name: qsTr("When restoring")

                                Row {
                                    id: choices

                                    x: 2
                                    y: 2

                                    Repeater {
                                        model: [
                                            { mode: "keep", label: qsTr("Keep other apps") },
                                            { mode: "hide", label: qsTr("Hide other apps") },
                                            { mode: "quit", label: qsTr("Quit other apps") }
                                        ]

                                        T.AbstractButton {
                                            id: choice

                                            required property var modelData
                                            readonly property bool chosen: detail.cleanSlate === modelData.mode

                                            objectName: "cleanSlate_" + modelData.mode
                                            text: modelData.label
                                            focusPolicy: Qt.StrongFocus
                                            leftPadding: 10
                                            rightPadding: 10
                                            topPadding: 5
                                            bottomPadding: 5
                                            implicitWidth: implicitContentWidth + leftPadding + rightPadding
                                            implicitHeight: implicitContentHeight + topPadding + bottomPadding
                                            Accessible.role: Accessible.RadioButton
                                            Accessible.name: modelData.label
                                            Accessible.checkable: true
                                            Accessible.checked: choice.chosen
                                            onClicked: detail.chooseCleanSlate(choice.modelData.mode)

                                            background: Rectangle {
                                                radius: Theme.controlRadius - 2
                                                color: choice.chosen ? Theme.surface : "transparent"
                                                border.width: choice.chosen ? 1 : 0
                                                border.color: Theme.hairline
                                            }
                                            contentItem: Text {
                                                text: choice.text
                                                font: Theme.font(12, choice.chosen ? Font.Medium : Font.Normal)
                                                color: Theme.fg
                                                textFormat: Text.PlainText
                                            }

                                            FocusRing {
                                                shown: choice.visualFocus
                                                cornerRadius: Theme.controlRadius - 1
                                            }
                                        }
                                    }
                                }
                            }
                        }
                        Text {
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: qsTr("Quit asks other regular apps to close normally. Apps with unsaved changes may stay open. Finder and Kavelo stay open.")
                            font: Theme.meta
                            color: Theme.fgMuted
                            textFormat: Text.PlainText
                        }
                    }

                    // The contents' title; the card under it is the list's.
                    Text {
                        text: qsTr("In this workspace")
                        font: Theme.section
                        color: Theme.fgMuted
                        textFormat: Text.PlainText
                    }
                }
            }
            // qmllint enable unqualified
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.hairline
        }

        // Footer.
        Item {
            id: footer

            width: parent.width
            height: 72

            T.AbstractButton {
                id: menuButton

                objectName: "workspaceMenuButton"
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                focusPolicy: Qt.StrongFocus
                text: qsTr("Workspace")
                implicitWidth: implicitContentWidth
                implicitHeight: implicitContentHeight
                Accessible.role: Accessible.ButtonMenu
                Accessible.name: qsTr("Workspace")
                onClicked: workspaceMenu.open()

                contentItem: Row {
                    spacing: 5

                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "ellipsis.circle"
                        size: 14
                        tint: Theme.fgMuted
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: menuButton.text
                        font: Theme.font(12, Font.Normal)
                        color: Theme.fgMuted
                        textFormat: Text.PlainText
                    }
                }

                // Opens above the button, inside the sheet.
                ThemedMenu {
                    id: workspaceMenu

                    objectName: "workspaceMenu"
                    y: -workspaceMenu.height - 6

                    ThemedMenuItem {
                        objectName: "menuUpdate"
                        text: qsTr("Update from Current Desktop")
                        onTriggered: view.updateFromDesktop()
                    }
                    ThemedMenuItem {
                        objectName: "menuExport"
                        text: qsTr("Export Workspace…")
                        // The menu goes before the save dialog comes, not behind it.
                        onTriggered: {
                            workspaceMenu.close();
                            view.model.exportWorkspace(detail.current);
                        }
                    }
                    ThemedMenuItem {
                        objectName: "menuDuplicate"
                        text: qsTr("Duplicate Workspace")
                        onTriggered: view.model.duplicate(detail.current)
                    }
                }

                FocusRing {
                    shown: menuButton.visualFocus
                    cornerRadius: Theme.controlRadius - 1
                }
            }

            Row {
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                SecondaryButton {
                    objectName: "detailDone"
                    text: qsTr("Done")
                    onClicked: view.done()
                }
                PrimaryButton {
                    id: restoreButton

                    objectName: "detailRestore"
                    text: qsTr("Restore workspace")
                    symbol: "play.fill"
                    tint: Theme.accentSolid
                    enabled: !view.model.restoreRunning && view.model.accessibilityGranted
                    onClicked: view.restore()
                }
            }
        }
    }

    SheetToast {
        objectName: "detailToast"
        footerHeight: footer.height
        message: view.model.toast
    }
}
