pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Kavelo.Restore
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components

// The restore-progress view, the content of the "restore" panel (380 wide, its height its own):
// the workspace's picture, the title and subtitle, a spinner and "Cancel" while the run lasts,
// "Done" once it has ended, the workspace's applications lighting up as they are reached and the
// items as they arrive. It paints its own rounded surface; `closeRequested()` closes the panel.
Rectangle {
    id: view

    required property AppModel model
    required property RestoreRun run
    // A later restore replaces the run (and this view) a moment after the run has gone.
    readonly property bool live: view.run !== null
    readonly property bool running: view.live && view.run.running
    readonly property workspaceRef workspace: restoreProgress.workspace
    // The applications reached so far, as a script array.
    readonly property var reached: restoreProgress.reached
    // Whether the header's height follows its texts with a motion. The panel turns it on once its
    // first frame is laid out: the texts a panel made ahead takes as it opens are laid out for that
    // frame, and the header stands at its height from the first.
    property bool headerMoves: true

    signal closeRequested

    objectName: "restoreView"
    implicitWidth: 380
    implicitHeight: layout.implicitHeight + 28
    radius: 14
    color: Theme.surface
    border.width: 1
    border.color: Qt.rgba(Theme.hairlineStrong.r, Theme.hairlineStrong.g, Theme.hairlineStrong.b, 0.7 * Theme.hairlineStrong.a)

    // Return is "Done" once the run has ended ("Cancel" has no key).
    Keys.onReturnPressed: {
        if (!view.running)
            view.closeRequested();
    }

    RestoreProgress {
        id: restoreProgress

        run: view.run
        workspaces: view.model.workspaces

        // A run given to a panel made ahead comes with the rows it has, as a run the list is
        // made with does: they are there, not arriving.
        onModelAboutToBeReset: items.settled = -1
        onModelReset: items.settled = restoreProgress.rowCount()
    }

    Column {
        id: layout

        x: 14
        y: 14
        width: view.width - 28
        spacing: 12

        // Header. It animates when the run ends: its height follows the new texts and "Done"
        // fades in where "Cancel" was.
        Item {
            objectName: "restoreHeader"
            width: parent.width
            height: Math.max(32, texts.height, buttons.height)

            Behavior on height {
                enabled: view.headerMoves

                NumberAnimation {
                    duration: Motion.quick
                    easing.type: Motion.easing
                }
            }

            LayoutThumbnail {
                id: thumbnail

                objectName: "restoreThumbnail"
                anchors.verticalCenter: parent.verticalCenter
                width: 52
                height: 32
                snapshot: view.workspace.snapshot
                tint: Theme.color(restoreProgress.current.color)
                iconSize: 0
            }

            Column {
                id: texts

                anchors.left: thumbnail.right
                anchors.leftMargin: 12
                anchors.right: buttons.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                // The title; a change cross-fades from the old text to the new. It wraps, so that
                // the outcome after a long name is read (three lines at most, for a name longer than
                // any reading).
                Item {
                    width: parent.width
                    height: title.height

                    Text {
                        id: title

                        // The text shown before the last change, to fade out.
                        property string previous

                        objectName: "restoreTitle"
                        width: parent.width
                        text: restoreProgress.title
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        font: Theme.font(16, Font.DemiBold)
                        color: Theme.fg
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        textFormat: Text.PlainText

                        Component.onCompleted: title.previous = title.text
                        onTextChanged: {
                            fadingTitle.text = title.previous;
                            title.previous = title.text;
                            if (fadingTitle.text.length > 0)
                                titleFade.restart();
                        }
                    }
                    Text {
                        id: fadingTitle

                        objectName: "restoreTitleFading"
                        width: parent.width
                        opacity: 0
                        wrapMode: title.wrapMode
                        maximumLineCount: title.maximumLineCount
                        elide: Text.ElideRight
                        font: title.font
                        color: Theme.fg
                        Accessible.ignored: true
                        textFormat: Text.PlainText
                    }

                    ParallelAnimation {
                        id: titleFade

                        NumberAnimation {
                            target: title
                            property: "opacity"
                            from: 0
                            to: 1
                            duration: Motion.standard
                            easing.type: Motion.easing
                        }
                        NumberAnimation {
                            target: fadingTitle
                            property: "opacity"
                            from: 1
                            to: 0
                            duration: Motion.standard
                            easing.type: Motion.easing
                        }
                    }
                }
                RollingText {
                    objectName: "restoreSubtitle"
                    width: parent.width
                    text: restoreProgress.subtitle
                    maximumLineCount: 2
                    font: Theme.meta
                    color: Theme.fgMuted
                }
            }

            Row {
                id: buttons

                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                // The spinner.
                Item {
                    objectName: "restoreSpinner"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: view.running
                    width: 14
                    height: 14
                    Accessible.ignored: true

                    Repeater {
                        model: 8

                        Rectangle {
                            id: tick

                            required property int index

                            x: 6
                            y: 0
                            width: 2
                            height: 4
                            radius: 1
                            color: Theme.fgMuted
                            opacity: 0.25 + 0.75 * index / 8
                            transform: Rotation {
                                origin.x: 1
                                origin.y: 7
                                angle: 45 * tick.index
                            }
                        }
                    }

                    RotationAnimation on rotation {
                        running: view.running && view.visible
                        from: 0
                        to: 360
                        duration: 900
                        loops: Animation.Infinite
                    }
                }

                SecondaryButton {
                    objectName: "restoreCancel"
                    visible: view.running
                    text: qsTr("Cancel")
                    focusPolicy: Qt.NoFocus
                    onClicked: {
                        if (view.live)
                            view.run.cancel();
                    }
                }
                SecondaryButton {
                    id: doneButton

                    objectName: "restoreDone"
                    visible: !view.running
                    text: qsTr("Done")
                    focusPolicy: Qt.NoFocus
                    onClicked: view.closeRequested()
                    onVisibleChanged: {
                        if (doneButton.visible)
                            doneFade.restart();
                    }

                    NumberAnimation {
                        id: doneFade

                        target: doneButton
                        property: "opacity"
                        from: 0
                        to: 1
                        duration: Motion.quick
                        easing.type: Motion.easing
                    }
                }
            }
        }

        // The workspace's applications, lit once reached.
        Flickable {
            objectName: "restoreStrip"
            width: parent.width
            height: 18
            contentWidth: strip.width
            contentHeight: 18
            clip: true
            interactive: contentWidth > width
            boundsBehavior: Flickable.StopAtBounds

            Row {
                id: strip

                spacing: 6

                Repeater {
                    model: AppIconStripModel {
                        snapshot: view.workspace.snapshot
                        max: 1000
                    }

                    AppIconView {
                        id: stripIcon

                        required property string name
                        required property string applicationUrl
                        readonly property bool reached: view.reached.includes(stripIcon.bundleIdentifier)

                        objectName: "stripIcon_" + stripIcon.bundleIdentifier
                        url: applicationUrl
                        size: 18
                        desaturated: !reached
                        opacity: reached ? 1 : 0.3
                        Accessible.name: name

                        Behavior on opacity {
                            NumberAnimation {
                                duration: Motion.standard
                                easing.type: Motion.easing
                            }
                        }

                        // The application's name as its tooltip.
                        HoverHandler {
                            id: stripHover
                        }
                        ThemedToolTip {
                            objectName: "appIconTip"
                            shown: stripHover.hovered
                            text: stripIcon.name
                        }
                    }
                }
            }
        }

        // The items as they arrive. The list follows the newest item, scrolling to it, until the
        // person scrolls away from the end, and again once they scroll back to it.
        ListView {
            id: items

            property bool followsEnd: true
            // The rows there before, which came without arriving: those the list was made with,
            // then every row that has arrived since. -1 until the list is made.
            property int settled: -1

            function showEnd() {
                if (!items.followsEnd)
                    return;
                const end = Math.max(items.originY, items.originY + items.contentHeight - items.height);
                if (Math.abs(items.contentY - end) < 0.5 && !scrollToEnd.running)
                    return;
                scrollToEnd.stop();
                scrollToEnd.from = items.contentY;
                scrollToEnd.to = end;
                scrollToEnd.start();
            }

            objectName: "restoreItems"
            visible: count > 0
            width: parent.width
            height: visible ? Math.min(contentHeight, 200) : 0
            clip: true
            spacing: 4
            boundsBehavior: Flickable.StopAtBounds
            model: restoreProgress

            Component.onCompleted: items.settled = items.count
            onCountChanged: items.showEnd()
            onContentHeightChanged: items.showEnd()
            // The list grows with its rows up to its limit, after their height changed: the end is
            // aimed at again for the new height, else it stays past it, the first rows hidden.
            onHeightChanged: items.showEnd()
            onContentYChanged: {
                if (!scrollToEnd.running)
                    items.followsEnd = items.contentY + items.height >= items.originY + items.contentHeight - 1;
            }

            // The person's own scrolling stops the list's.
            onMovementStarted: scrollToEnd.stop()

            NumberAnimation {
                id: scrollToEnd

                target: items
                property: "contentY"
                duration: Motion.quick
                easing.type: Motion.easing
            }

            T.ScrollBar.vertical: ThemedScrollBar {
                objectName: "restoreItemsScrollBar"
                policy: T.ScrollBar.AlwaysOn
                visible: items.contentHeight > items.height
            }

            delegate: Item {
                id: itemRow

                required property int index
                required property string text
                required property string reason
                required property string tooltip
                required property int status
                required property string bundleIdentifier
                // A reason too long to stand whole beside the row's text is read on the lines
                // under it, never cut short on the right.
                readonly property bool reasonBelow: itemRow.reason.length > 0 && reasonMetrics.advanceWidth > itemRow.width * 0.6
                // How far the row is drawn from its place while it arrives.
                property real rise: 0

                objectName: "restoreItem_" + index
                width: items.width - (items.contentHeight > items.height ? 10 : 0)
                height: itemRow.reasonBelow ? reasonText.y + reasonText.height : 18
                Accessible.role: Accessible.StaticText
                Accessible.name: itemRow.reason.length > 0 ? itemRow.text + ", " + itemRow.reason : itemRow.text
                transform: Translate {
                    y: itemRow.rise
                }
                // A new row fades in and slides the last few points into its own place, never over
                // another. It is drawn shifted, not moved: the list keeps placing it, so a row
                // above that grows meanwhile (its reason going under its text) pushes it down. A
                // row made again as the list scrolls back to it does not arrive again.
                Component.onCompleted: {
                    if (items.settled >= 0 && itemRow.index >= items.settled) {
                        items.settled = itemRow.index + 1;
                        arrival.start();
                    }
                }

                ParallelAnimation {
                    id: arrival

                    NumberAnimation {
                        target: itemRow
                        property: "opacity"
                        from: 0
                        to: 1
                        duration: Motion.quick
                    }
                    NumberAnimation {
                        target: itemRow
                        property: "rise"
                        from: Motion.reduceMotion ? 0 : -4
                        to: 0
                        duration: Motion.reduceMotion ? 0 : Motion.quick
                    }
                }

                TextMetrics {
                    id: reasonMetrics

                    font: reasonText.font
                    text: itemRow.reason
                }
                // Sits on the text's baseline, raised 2 points.
                Rectangle {
                    objectName: "itemDot"
                    y: itemText.y + itemText.baselineOffset - height - 2
                    width: 6
                    height: 6
                    radius: 3
                    color: Theme.statusColor(itemRow.status)
                }
                AppIconView {
                    x: 14
                    y: 2
                    bundleIdentifier: itemRow.bundleIdentifier
                    size: 14
                    Accessible.ignored: true
                }
                Text {
                    id: itemText

                    objectName: "itemText"
                    x: 36
                    y: (18 - height) / 2
                    width: Math.max(0, (reasonText.visible && !itemRow.reasonBelow ? reasonText.x - 8 : itemRow.width) - x)
                    text: itemRow.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.font(12, Font.Normal)
                    color: Theme.fg
                }
                Text {
                    id: reasonText

                    objectName: "itemReason"
                    x: itemRow.reasonBelow ? itemText.x : itemRow.width - width
                    y: itemRow.reasonBelow ? 18 : (18 - height) / 2
                    visible: itemRow.reason.length > 0
                    width: itemRow.reasonBelow ? itemRow.width - x : Math.min(Math.ceil(reasonMetrics.advanceWidth) + 1, itemRow.width * 0.6)
                    text: itemRow.reason
                    textFormat: Text.PlainText
                    wrapMode: itemRow.reasonBelow ? Text.Wrap : Text.NoWrap
                    maximumLineCount: itemRow.reasonBelow ? 3 : 1
                    elide: Text.ElideRight
                    font: Theme.font(11, Font.Normal)
                    color: Theme.fgMuted
                }
                HoverHandler {
                    id: rowHover
                }
                ThemedToolTip {
                    objectName: "restoreItemTip"
                    shown: rowHover.hovered
                    text: itemRow.tooltip
                }
            }
        }
    }
}
