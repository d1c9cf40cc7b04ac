import QtQuick
import Kavelo.Theme
import Kavelo.Components

// The library's search field: a magnifying glass, the text, and at its end the Ctrl+F keycap (while
// empty) or a clear button. While it has the focus the arrow keys move the cursor, Return restores
// the workspace under it and Escape clears the text and leaves the field; none of these keys
// reaches the rest of the window.
Rectangle {
    id: root

    property alias text: input.text
    readonly property bool searching: input.activeFocus

    signal downPressed
    signal upPressed
    signal submitted
    signal escaped

    // Gives the field the keyboard focus.
    function focusField() {
        input.forceActiveFocus();
    }

    objectName: "searchField"
    implicitWidth: 280
    implicitHeight: 30
    radius: 8
    color: Theme.surface
    border.width: root.searching ? 1.5 : 1
    border.color: root.searching ? Theme.accent : Theme.hairline

    Behavior on border.color {
        ColorAnimation {
            duration: Motion.quick
            easing.type: Motion.easing
        }
    }

    Row {
        id: leading

        anchors.left: parent.left
        anchors.leftMargin: 9
        anchors.verticalCenter: parent.verticalCenter
        spacing: 7

        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: "magnifyingglass"
            tint: Theme.fgMuted
            size: 12
        }
    }

    TextInput {
        id: input

        objectName: "searchInput"
        anchors.left: leading.right
        anchors.leftMargin: 7
        anchors.right: trailing.left
        anchors.rightMargin: 7
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        font: Theme.font(13, Font.Normal)
        color: Theme.fg
        selectionColor: Theme.accentSoft
        selectedTextColor: Theme.fg
        selectByMouse: true
        activeFocusOnTab: true
        Accessible.role: Accessible.EditableText
        Accessible.name: qsTr("Search workspaces and apps")

        Keys.onReturnPressed: root.submitted()
        Keys.onEnterPressed: root.submitted()
        Keys.onDownPressed: root.downPressed()
        Keys.onUpPressed: root.upPressed()
        Keys.onEscapePressed: {
            input.text = "";
            input.focus = false;
            root.escaped();
        }

        Text {
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            visible: input.text.length === 0
            text: qsTr("Search workspaces and apps")
            font: input.font
            color: Theme.fgMuted
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }

    Item {
        id: trailing

        anchors.right: parent.right
        anchors.rightMargin: 9
        anchors.verticalCenter: parent.verticalCenter
        width: input.text.length === 0 ? keycap.implicitWidth : 12
        height: parent.height

        Keycap {
            id: keycap

            anchors.verticalCenter: parent.verticalCenter
            visible: input.text.length === 0
            opacity: root.searching ? 0 : 1
            text: "Ctrl+F"
        }

        SymbolImage {
            id: clearButton

            objectName: "clearSearch"
            anchors.verticalCenter: parent.verticalCenter
            visible: input.text.length > 0
            name: "xmark.circle.fill"
            tint: Theme.fgMuted
            size: 12
            Accessible.ignored: false
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Clear search")
            Accessible.onPressAction: input.text = ""

            TapHandler {
                onTapped: input.text = ""
            }
        }
    }
}
