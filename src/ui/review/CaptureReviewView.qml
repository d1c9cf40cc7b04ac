pragma ComponentBehavior: Bound

import QtQuick
import Kavelo.Review
import QtQuick.Templates as T
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components

// The review sheet of a capture draft (580 × 600): name, icon and colour, the notes, one row per
// application to tick or untick, the summary of what will be saved, "Cancel" (Escape) and the save
// button (Return). Every edit goes straight into the draft; saving and cancelling go through the
// model, whose draft decides whether the sheet is shown.
FocusScope {
    id: view

    required property AppModel model
    required property CaptureDraft draft

    // The draft goes when it is saved or discarded, a moment before the sheet does.
    readonly property bool live: view.draft !== null
    // An update of a workspace listed now: its file removed meanwhile, the save makes a new one.
    readonly property bool isUpdate: view.live && view.draft.isUpdate && view.draft.updatingListed
    readonly property string colorName: view.live ? view.draft.color : ""
    readonly property color tint: Theme.color(view.colorName)

    objectName: "captureReviewView"
    implicitWidth: 580
    implicitHeight: 600
    focus: true

    function save() {
        if (view.live && reviewModel.canSave)
            view.model.commit(view.draft);
    }

    function cancel() {
        view.model.discardDraft();
    }

    // Return saves (also from the name field, which has no submit action of its own); Escape
    // cancels.
    Keys.onReturnPressed: view.save()
    Keys.onEnterPressed: view.save()
    Keys.onEscapePressed: view.cancel()

    // A new workspace starts with the cursor in the name field; an update with nothing focused.
    Component.onCompleted: {
        if (!view.isUpdate)
            nameField.forceActiveFocus();
    }

    ReviewModel {
        id: reviewModel

        draft: view.draft
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.canvas
    }

    Column {
        anchors.fill: parent
        spacing: 0

        // Header.
        Item {
            width: parent.width
            height: 110

            Row {
                x: 20
                y: 20
                spacing: 14

                Rectangle {
                    width: 112
                    height: 70
                    radius: 6
                    color: Theme.canvas
                    border.width: 1
                    border.color: Theme.hairline

                    LayoutThumbnail {
                        anchors.fill: parent
                        anchors.margins: 6
                        snapshot: reviewModel.snapshot
                        tint: view.tint
                        iconSize: 12
                    }
                }

                Column {
                    spacing: 8

                    Item {
                        width: 580 - 40 - 112 - 14
                        height: nameField.implicitHeight

                        TextInput {
                            id: nameField

                            objectName: "reviewName"
                            anchors.fill: parent
                            text: view.live ? view.draft.name : ""
                            font: Theme.font(22, Font.DemiBold)
                            color: Theme.fg
                            selectionColor: Theme.accentSoft
                            selectedTextColor: Theme.fg
                            clip: true
                            Accessible.role: Accessible.EditableText
                            Accessible.name: qsTr("Workspace name")
                            onTextEdited: {
                                if (view.live)
                                    view.draft.name = nameField.text;
                            }
                        }
                        Text {
                            objectName: "reviewNamePlaceholder"
                            anchors.fill: parent
                            visible: nameField.text.length === 0
                            text: view.isUpdate ? qsTr("Name") : qsTr("Name this workspace")
                            font: nameField.font
                            color: Theme.fgMuted
                            opacity: 0.6
                            Accessible.ignored: true
                            textFormat: Text.PlainText
                        }
                    }

                    Row {
                        spacing: 6

                        // The icon menu.
                        T.AbstractButton {
                            id: iconButton

                            objectName: "iconMenuButton"
                            width: 22
                            height: 22
                            // Reached by Tab; a click leaves the focus where it was (the name
                            // being typed), and the menu gives it back there when it closes.
                            focusPolicy: Qt.TabFocus
                            Accessible.role: Accessible.ButtonMenu
                            Accessible.name: qsTr("Workspace icon")
                            hoverEnabled: true
                            onClicked: iconMenu.open()

                            contentItem: SymbolImage {
                                name: view.live ? view.draft.icon : ""
                                tint: Theme.fg
                                size: 18
                            }

                            ThemedToolTip {
                                objectName: "iconMenuTip"
                                shown: iconButton.hovered && !iconMenu.visible
                                text: qsTr("Workspace icon")
                            }

                            ThemedMenu {
                                id: iconMenu

                                // Its entries are made as it first opens: most reviews never
                                // open it, and the sheet shows sooner without them.
                                property bool entriesMade: false

                                objectName: "iconMenu"
                                y: iconButton.height + 4
                                onAboutToShow: iconMenu.entriesMade = true

                                Repeater {
                                    model: iconMenu.entriesMade ? Theme.icons : []

                                    ThemedMenuItem {
                                        id: iconItem

                                        required property string modelData

                                        objectName: "icon_" + modelData
                                        text: Theme.iconLabel(iconItem.modelData)
                                        rightPadding: 34
                                        checkable: true
                                        checked: view.live && view.draft.icon === iconItem.modelData
                                        onTriggered: {
                                            if (view.live)
                                                view.draft.icon = iconItem.modelData;
                                        }

                                        SymbolImage {
                                            x: iconItem.width - width - 10
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: iconItem.modelData
                                            tint: iconItem.highlighted ? Theme.accentFg : Theme.fg
                                            size: 14
                                        }
                                    }
                                }
                            }

                            FocusRing {
                                shown: iconButton.visualFocus
                                cornerRadius: 4
                            }
                        }

                        // The colour swatches.
                        Repeater {
                            model: Theme.colors

                            ColorSwatch {
                                required property string modelData

                                anchors.verticalCenter: parent.verticalCenter
                                colorName: modelData
                                selected: view.colorName === modelData
                                onClicked: {
                                    if (view.live)
                                        view.draft.color = modelData;
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.hairline
        }

        // The notes, then the applications.
        Column {
            id: notes

            x: 16
            width: parent.width - 32
            topPadding: reviewModel.notes.length > 0 ? 6 : 0

            Repeater {
                model: reviewModel.notes

                Text {
                    id: note

                    required property string modelData

                    objectName: "reviewNote"
                    width: notes.width
                    height: Math.max(28, implicitHeight)
                    verticalAlignment: Text.AlignVCenter
                    text: note.modelData
                    wrapMode: Text.Wrap
                    font: Theme.meta
                    color: Theme.fgMuted
                    textFormat: Text.PlainText
                }
            }
        }

        ListView {
            id: list

            objectName: "reviewList"
            width: parent.width
            height: view.height - 110 - footer.height - 2 - notes.height
            clip: true
            leftMargin: 16
            rightMargin: 16
            topMargin: 6
            bottomMargin: 6
            boundsBehavior: Flickable.StopAtBounds
            model: reviewModel

            delegate: AppRow {
                width: list.width - 32
                review: reviewModel
            }

            // The box the keyboard reaches is brought into sight; the rows below are made as the
            // list scrolls, so Tab goes on to them.
            FocusReveal {
                flickable: list
            }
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
            height: 64

            RollingText {
                objectName: "reviewSummary"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: reviewModel.summary
                font: Theme.meta
                color: Theme.fgMuted
            }

            Row {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                SecondaryButton {
                    objectName: "reviewCancel"
                    text: qsTr("Cancel")
                    onClicked: view.cancel()
                }
                PrimaryButton {
                    objectName: "reviewSave"
                    text: view.isUpdate ? qsTr("Update Workspace") : qsTr("Save Workspace")
                    tint: Theme.color(view.colorName)
                    enabled: reviewModel.canSave
                    onClicked: view.save()
                }
            }
        }
    }

    SheetToast {
        objectName: "reviewToast"
        footerHeight: footer.height
        message: view.model.toast
    }
}
