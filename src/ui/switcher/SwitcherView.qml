import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components
import Kavelo.Switcher

// The switcher panel's content: type to narrow the saved workspaces by name or application,
// ↑ ↓ to move, Return to restore (or save, on the save row), Ctrl+S (⌘S) to save, Escape to
// close. `closeRequested()` closes the panel; it is asked before the model acts.
Rectangle {
    id: view

    required property AppModel model
    // Whether the view is on screen: the panel's window is kept hidden between openings. Hidden,
    // the search field holds no focus (a focused field's cursor blinks, waking the program twice
    // a second for a window nobody sees) and the list does not follow each changed or moved row.
    property bool shown: true
    signal closeRequested

    objectName: "switcherView"
    implicitWidth: 480
    implicitHeight: layout.implicitHeight
    // panelSurface, radius 12: the surface behind, a 1-point border at 0.7 inside its edge.
    radius: 12
    color: Theme.surface
    border.width: 1
    border.color: Qt.rgba(Theme.hairlineStrong.r, Theme.hairlineStrong.g, Theme.hairlineStrong.b, 0.7 * Theme.hairlineStrong.a)

    SwitcherState {
        id: switcher

        objectName: "switcherState"
        model: view.model
        query: search.text
        shown: view.shown
        onCloseRequested: view.closeRequested()
        onIndexChanged: list.scrollToSelection()
    }

    // The panel is shown (again): the field takes the focus. The shell brings the live preview up to
    // date once the panel has the focus.
    function opened() {
        search.forceActiveFocus();
    }

    // Ready for the next opening while the panel is hidden: no query, the first row selected and
    // in view.
    function reset() {
        search.text = "";
        switcher.index = 0;
        list.scrollToSelection();
        layout.ensurePolished(); // the height of all the rows, for the next opening's place
    }

    // The panel calls opened() each time it is shown.
    Component.onCompleted: {
        if (view.shown)
            search.forceActiveFocus();
    }

    Column {
        id: layout

        width: parent.width

        // Search row.
        Item {
            width: parent.width
            implicitHeight: search.implicitHeight + 24
            height: implicitHeight

            SymbolImage {
                id: glass

                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "magnifyingglass"
                tint: Theme.fgMuted
                size: 14
                opacity: 0.7
            }

            TextInput {
                id: search

                objectName: "switcherSearch"
                anchors.left: glass.right
                anchors.leftMargin: 14
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                clip: true
                color: Theme.fg
                selectionColor: Theme.accentSoft
                selectedTextColor: Theme.fg
                selectByMouse: true
                font: Theme.font(17, Font.Normal)
                focus: view.shown
                Accessible.role: Accessible.EditableText
                Accessible.name: qsTr("Search workspaces")
                // The panel's keys, ahead of the field, so they act while it holds the focus.
                Keys.priority: Keys.BeforeItem
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Down) {
                        switcher.moveDown();
                        event.accepted = true;
                    } else if (event.key === Qt.Key_Up) {
                        switcher.moveUp();
                        event.accepted = true;
                    } else if (event.key === Qt.Key_Escape) {
                        view.closeRequested();
                        event.accepted = true;
                    } else if (event.key === Qt.Key_S && (event.modifiers & Qt.ControlModifier) && !event.isAutoRepeat) {
                        switcher.saveCurrent();
                        event.accepted = true;
                    } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        switcher.pick();
                        event.accepted = true;
                    }
                }

                Text {
                    anchors.fill: parent
                    verticalAlignment: Text.AlignVCenter
                    visible: search.text.length === 0
                    text: qsTr("Restore a workspace…")
                    font: search.font
                    color: Theme.fgMuted
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.hairline
        }

        // Result list: only the rows in view are made, and reused as it scrolls; the no-match
        // line and the save row follow the results.
        ListView {
            id: list

            function scrollToSelection() {
                list.contentY = list.originY - list.topMargin + switcher.scrollFor(list.height);
            }

            objectName: "switcherList"
            width: parent.width
            height: switcher.listHeight
            // Rows that come or go while the panel is hidden change its height now: the column lays
            // out only in a frame, and the panel, placed for its height as it is shown, was placed
            // for the rows it had before.
            onHeightChanged: {
                if (!view.shown)
                    layout.ensurePolished();
            }
            topMargin: 6
            bottomMargin: 6
            leftMargin: 6
            rightMargin: 6
            spacing: 1
            // Two rows made beyond each edge, so that an arrow key finds its row made.
            cacheBuffer: 96
            reuseItems: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: false
            model: switcher.results

            T.ScrollBar.vertical: ThemedScrollBar {
                policy: list.contentHeight + list.topMargin + list.bottomMargin > list.height ? T.ScrollBar.AlwaysOn : T.ScrollBar.AsNeeded
            }

            // The delegate and the footer reach the view's ids, which the lint cannot follow into
            // them.
            // qmllint disable unqualified
            delegate: SwitcherRow {
                id: resultRow

                required property int index

                objectName: "switcherRow" + resultRow.index
                width: list.width - list.leftMargin - list.rightMargin
                position: resultRow.index
                selected: switcher.index === resultRow.index
                onClicked: switcher.pickRow(resultRow.index)
            }

            footer: Column {
                id: rows

                width: list.width - list.leftMargin - list.rightMargin
                topPadding: switcher.count > 0 ? list.spacing : 0
                spacing: 1

                Text {
                    objectName: "switcherNoMatch"
                    visible: switcher.noMatch
                    width: rows.width
                    height: 35
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: qsTr("Nothing matches “%1”").arg(switcher.query)
                    font: Theme.font(12, Font.Normal)
                    color: Theme.fgMuted
                    textFormat: Text.PlainText
                }

                RowButton {
                    id: saveRow

                    objectName: "switcherSaveRow"
                    width: rows.width
                    height: 47
                    text: qsTr("Save current desktop as a workspace")
                    Accessible.name: qsTr("Save current desktop as a workspace")
                    selected: switcher.index === switcher.count
                    enabled: !view.model.capturing
                    onClicked: switcher.pickRow(switcher.count)

                    Item {
                        anchors.fill: parent
                        anchors.leftMargin: saveRow.leftPadding
                        anchors.rightMargin: saveRow.rightPadding
                        anchors.topMargin: saveRow.topPadding
                        anchors.bottomMargin: saveRow.bottomPadding

                        Rectangle {
                            id: plusTile

                            anchors.verticalCenter: parent.verticalCenter
                            width: 44
                            height: 28
                            radius: 5
                            color: Theme.accentSoft

                            SymbolImage {
                                anchors.centerIn: parent
                                name: "plus"
                                tint: Theme.accent
                                size: 12
                            }
                        }

                        Column {
                            anchors.left: plusTile.right
                            anchors.leftMargin: 10
                            anchors.right: saveKey.left
                            anchors.rightMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2

                            Text {
                                width: parent.width
                                text: qsTr("Save current desktop as a workspace")
                                font: Theme.font(13.5, Font.Medium)
                                color: Theme.fg
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                            }
                            Text {
                                objectName: "switcherSaveSubtitle"
                                width: parent.width
                                text: switcher.saveSubtitle
                                font: Theme.meta
                                color: Theme.fgMuted
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                textFormat: Text.PlainText
                            }
                        }

                        Keycap {
                            id: saveKey

                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: saveRow.selected ? "↩" : "Ctrl+S"
                        }
                    }
                }
            }
            // qmllint enable unqualified
        }

        // Footer.
        Rectangle {
            width: parent.width
            height: footer.implicitHeight + 20
            color: "transparent"
            radius: 12

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.hairline
            }

            Row {
                id: footer

                objectName: "switcherFooter"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    source: "image://brand/menubar/" + Theme.fgMuted.toString().substring(1)
                    sourceSize.width: 18
                    sourceSize.height: 18
                    width: 18
                    height: 18
                    opacity: 0.5
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Kavelo")
                    font: Theme.font(11, Font.Medium)
                    color: Theme.fgMuted
                    textFormat: Text.PlainText
                }
                // Pushes the hints to the trailing margin: the row's spacing after it counts too.
                Item {
                    width: Math.max(0, footer.width - x - footer.spacing - hints.implicitWidth)
                    height: 1
                }
                Row {
                    id: hints

                    objectName: "switcherHints"
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6

                    Repeater {
                        model: [["↑ ↓", qsTr("navigate")], ["↩", qsTr("restore")], ["Ctrl+S", qsTr("save")], ["esc", ""]]

                        Row {
                            required property var modelData

                            spacing: 4

                            Keycap {
                                anchors.verticalCenter: parent.verticalCenter
                                text: parent.modelData[0]
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: text.length > 0
                                text: parent.modelData[1]
                                font: Theme.font(10, Font.Normal)
                                color: Theme.fgMuted
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }
        }
    }
}
