import QtQuick
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components
import Kavelo.Library

// One card of the library grid: the picture of the saved layout, the workspace's icon, name and
// summary, its applications' icons, when it was last restored or saved, and a restore button. The
// preview opens the workspace's detail sheet (`open`); a right click, or the menu key or Shift+F10
// on its restore button, asks for the context menu (`menuRequested`, at a point in the card).
//
// The grid gives a card one workspace after another as the results change, and makes as many as
// it shows: the card is kept to few items and bindings. The preview's area (backdrop, picture,
// baseline) is one painted item, the texts are placed without positioners, and the restore button
// is a plain item drawn as `TintedButton` is.
Item {
    id: root

    required property AppModel model
    required property workspaceRef workspace
    property bool selected: false
    property bool compact: false
    // The grid's cell the card lies over (the grid keeps its cards over its cells rather than in
    // them); null while the card is spare.
    property Item cell: null
    readonly property bool hovered: hover.hovered
    readonly property color tint: Theme.color(root.workspace.color)
    // Height of the picture area; the two rows below it take 94 more.
    readonly property real previewHeight: root.compact ? 104 : 136

    signal open
    signal menuRequested(point at)
    // The keyboard focus came into the card (Tab reached its restore button): the grid brings it
    // into sight.
    signal focusEntered
    // Tab (`forward`) or Backtab on the restore button: the grid hands the focus on in the order of
    // its results, which the order of its cells (made as rows scroll in) does not follow.
    signal tabbed(bool forward)

    // Gives the restore button the keyboard focus, with its ring.
    function takeFocus(reason: int) {
        restoreButton.forceActiveFocus(reason);
    }

    objectName: "workspaceCard"
    implicitWidth: 300
    implicitHeight: root.previewHeight + 94
    Accessible.role: Accessible.Grouping
    Accessible.name: root.workspace.name

    HoverHandler {
        id: hover
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => root.menuRequested(eventPoint.position)
    }

    CardSurface {
        anchors.fill: parent
        hovered: root.hovered
        selected: root.selected

        // The preview: the whole rectangle (the picture area, the icon and the two texts) opens
        // the detail sheet.
        Item {
            id: preview

            objectName: "cardPreview"
            width: parent.width
            height: root.previewHeight + Math.max(26, name.height + 3 + summary.height) + 12
            Accessible.role: Accessible.Button
            Accessible.name: "Preview " + root.workspace.name
            Accessible.onPressAction: root.open()

            TapHandler {
                onTapped: root.open()
            }

            // The muted picture area, rounded at the card's top corners only, with the hairline
            // below it.
            LayoutThumbnail {
                width: parent.width
                height: root.previewHeight
                backdropColor: Theme.muted
                backdropRadius: Theme.cardRadius
                baselineColor: Theme.hairline
                horizontalInset: 16
                verticalInset: 14
                snapshot: root.workspace.snapshot
                tint: root.tint
                iconSize: 12
            }

            IconTile {
                x: 14
                y: root.previewHeight + 12
                icon: root.workspace.icon
                tileColor: root.tint
                size: 26
            }
            Text {
                id: name

                objectName: "cardName"
                x: 14 + 26 + 10
                y: root.previewHeight + 12
                width: parent.width - 28 - 36
                text: root.workspace.name
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.font(14, Font.DemiBold)
                color: Theme.fg
                textFormat: Text.PlainText
            }
            Text {
                id: summary

                objectName: "cardSummary"
                x: name.x
                y: name.y + name.height + 3
                width: name.width
                // As many counts as fit whole in a narrow card: the last is never cut short.
                text: TextHelpers.wholeParts(TextHelpers.summary(root.workspace), summary.font, summary.width)
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.font(11.5, Font.Normal)
                color: Theme.fgMuted
                textFormat: Text.PlainText
            }
        }

        // The footer row: icons (the first to give way), the date, the restore button.
        Item {
            id: footer

            x: 14
            width: parent.width - 28
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            height: restoreButton.height

            // The icons give way to the whole date: as many of the first four as fit beside it.
            AppIconStrip {
                id: icons

                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                snapshot: root.workspace.snapshot
                size: LibraryLogic.footerIconSize
                max: LibraryLogic.footerIcons(footer.width, date.implicitWidth, restoreButton.width,
                    root.workspace.snapshot.applicationCount, icons.countFont)
            }
            Text {
                id: date

                objectName: "cardDate"
                anchors.left: icons.right
                anchors.leftMargin: LibraryLogic.footerDateGap
                anchors.right: restoreButton.left
                anchors.rightMargin: LibraryLogic.footerButtonGap
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                text: LibraryLogic.cardDate(root.workspace, TextHelpers.clock)
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.font(10.5, Font.Normal)
                color: Theme.fgMuted
                opacity: root.hovered ? 0 : 1
                textFormat: Text.PlainText

                Behavior on opacity {
                    enabled: !Motion.reduceMotion

                    NumberAnimation {
                        duration: Motion.quick
                        easing.type: Motion.easing
                    }
                }
            }

            // The restore button: pale accent fill and accent text, swapped to an accent fill with
            // light text while hovered; 45 % while no restore can start. Tab reaches it (with the
            // focus ring) and Space presses it.
            Rectangle {
                id: restoreButton

                readonly property string text: qsTr("Restore")
                readonly property bool hovered: restoreHover.hovered
                // The focus ring, made the first time the button takes the focus: named by its
                // file, so that its type is not read for the window's first frame, nor made with
                // every card.
                property Item ring: null

                function click() {
                    if (restoreButton.enabled)
                        root.model.restore(root.workspace);
                }

                objectName: "cardRestore"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: restoreLabel.x + restoreLabel.implicitWidth + 10
                height: Math.max(11, restoreLabel.implicitHeight) + 12
                radius: Theme.controlRadius
                color: restoreButton.hovered ? Theme.accent : Theme.accentSoft
                enabled: !root.model.restoreRunning && root.model.accessibilityGranted
                opacity: restoreButton.enabled ? 1 : 0.45
                scale: restoreTap.pressed && !Motion.reduceMotion ? 0.98 : 1
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: restoreButton.text + " " + root.workspace.name
                Accessible.onPressAction: restoreButton.click()
                Keys.onSpacePressed: restoreButton.click()
                // The menu key or Shift+F10: the card's context menu, under the button.
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Menu
                        || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                        root.menuRequested(restoreButton.mapToItem(root, 0, restoreButton.height));
                        event.accepted = true;
                    }
                }
                onActiveFocusChanged: {
                    if (!restoreButton.activeFocus)
                        return;
                    if (restoreButton.ring === null)
                        restoreButton.ring = Qt.createComponent("../Components/FocusRing.qml").createObject(restoreButton, {
                            cornerRadius: Theme.controlRadius,
                            shown: Qt.binding(() => restoreButton.activeFocus)
                        }) as Item;
                    root.focusEntered();
                }
                Keys.onTabPressed: root.tabbed(true)
                Keys.onBacktabPressed: root.tabbed(false)

                Behavior on color {
                    ColorAnimation {
                        duration: Motion.quick
                        easing.type: Motion.easing
                    }
                }
                Behavior on scale {
                    NumberAnimation {
                        duration: Motion.press
                        easing.type: Motion.easing
                    }
                }

                HoverHandler {
                    id: restoreHover
                }
                TapHandler {
                    id: restoreTap

                    onTapped: restoreButton.click()
                }

                SymbolImage {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    name: "play.fill"
                    tint: restoreButton.hovered ? Theme.accentFg : Theme.accent
                    size: 11
                }
                Text {
                    id: restoreLabel

                    x: 10 + 11 + 5
                    anchors.verticalCenter: parent.verticalCenter
                    text: restoreButton.text
                    font: Theme.font(11.5, Font.DemiBold)
                    color: restoreButton.hovered ? Theme.accentFg : Theme.accent
                    textFormat: Text.PlainText

                    Behavior on color {
                        ColorAnimation {
                            duration: Motion.quick
                            easing.type: Motion.easing
                        }
                    }
                }
            }
        }
    }
}
