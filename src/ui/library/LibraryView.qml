import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components
import Kavelo.Library

// The workspace library, the main window's content once onboarding is done: the toolbar, then
// either the settings screen or the library proper (storage-issue banner, current-desktop strip,
// header, grid of cards) with its footer. The view keeps only view state (search text, order,
// cursor, the workspace whose detail sheet is open); data comes from the model and every action
// goes through it.
Rectangle {
    id: view

    required property AppModel model

    readonly property bool compactLayout: LibraryLogic.compact(view.height)
    readonly property real sidePadding: LibraryLogic.sidePadding(view.compactLayout)
    readonly property bool searching: search.searching
    readonly property alias results: results
    readonly property alias grid: grid
    // The workspace whose detail sheet is shown; none while `detailOpen` is false.
    property workspaceRef selected
    property bool detailOpen: false
    // Never set: no workspace, which the detail sheet made ahead has until it is first opened.
    property workspaceRef noWorkspace
    // The workspaces the card menu and the delete confirmation act on.
    property workspaceRef menuWorkspace
    property workspaceRef deleting
    // The row of the card deleted from the keyboard, until the card in its place has the focus.
    property int refocusAfterDelete: -1
    // Whether the confirmation open was asked for from a card's button.
    property bool deletingFromCard: false
    // The control that last held the keyboard focus with its ring while the window was active.
    property T.Control ringHolder: null
    // The control that showed its focus ring when the settings took the focus (the gear, pressed
    // from the keyboard): leaving the settings gives the focus back to it, with the ring.
    property T.Control settingsOpener: null

    // The toolbar's menu button asks for the main window's menu below `anchor`.
    signal mainMenuRequested(Item anchor)

    // Whether `item` is part of the settings screen.
    function inSettings(item: Item): bool {
        for (let inside = item; inside; inside = inside.parent) {
            if (inside === settings)
                return true;
        }
        return false;
    }

    // Shows the detail sheet of `workspace`: the one sheet of the run (made now, at once, when it
    // is not ready yet), handed the workspace.
    function openDetail(workspace) {
        if (detailHost.status !== Loader.Ready) {
            detailHost.asynchronous = false;
            view.makeDetailAhead();
            detailHost.asynchronous = true;
        }
        const sheet = detailHost.item as Window;
        sheet["workspace"] = workspace;
        view.selected = workspace;
        view.detailOpen = true;
        sheet.visible = true;
    }

    // Closes the detail sheet when its workspace is no longer listed (its file removed behind the
    // program's back): it would go on showing a workspace the library no longer has. A name being
    // edited is stored as the sheet goes, which fails saying the workspace was removed.
    function dropDetailOfGone() {
        const sheet = detailHost.item as Window;
        if (view.detailOpen && sheet && sheet.visible && !LibraryLogic.listed(view.model.workspaces, view.selected))
            sheet.close();
    }

    // Makes the detail sheet ahead, hidden and for no workspace yet, a little at a time.
    function makeDetailAhead() {
        detailHost.source = "";
        detailHost.setSource("../Review/WorkspaceDetailSheet.qml", {
            transientParent: view.Window.window,
            model: view.model,
            workspace: view.noWorkspace
        });
    }

    // Opens the card menu of `workspace` at `at` in `item`.
    function openCardMenu(workspace, item, at) {
        view.menuWorkspace = workspace;
        if (cardMenuHost.status === Loader.Null)
            cardMenuHost.setSource("CardMenu.qml", {
                model: view.model
            });
        const menu = cardMenuHost.item as T.Menu;
        menu["workspace"] = workspace;
        menu.popup(item, at.x, at.y);
    }

    // Asks whether to delete `workspace`.
    function askDelete(workspace) {
        view.deleting = workspace;
        const title = LibraryLogic.deleteTitle(view.model.nameOf(workspace));
        if (deleteHost.status === Loader.Null)
            deleteHost.setSource("../Components/ThemedDialog.qml", {
                objectName: "deleteConfirmation",
                title: title,
                message: qsTr("This removes the saved workspace. Your apps and files are not affected."),
                actionText: qsTr("Delete")
            });
        const dialog = deleteHost.item as T.Popup;
        dialog["title"] = title;
        dialog.open();
        // Asked from the card menu: the focus goes back where it was before the menu opened.
        const menu = cardMenuHost.item as T.Menu;
        if (menu && menu.visible && menu["focusBefore"])
            dialog["focusBefore"] = menu["focusBefore"];
        // From the card's own button (the keyboard's way to its menu).
        view.deletingFromCard = menu !== null && menu.visible && menu["focusBefore"] && menu["focusBefore"].objectName === "cardRestore";
    }

    // The delete confirmation names its workspace as it is listed now (renamed behind the
    // program's back while the confirmation is open).
    function renameDeleteOfChanged() {
        const dialog = deleteHost.item as T.Popup;
        if (dialog && dialog.visible && LibraryLogic.listed(view.model.workspaces, view.deleting))
            dialog["title"] = LibraryLogic.deleteTitle(view.model.nameOf(view.deleting));
    }

    // Closes the card menu when its workspace is no longer listed: each of its items would act on a
    // workspace the library no longer has (Preview would open a sheet for it).
    function dropMenuOfGone() {
        const menu = cardMenuHost.item as T.Menu;
        if (menu && menu.visible && !LibraryLogic.listed(view.model.workspaces, view.menuWorkspace))
            menu.close();
    }

    // Closes the delete confirmation when its workspace is no longer listed.
    function dropDeleteOfGone() {
        const dialog = deleteHost.item as T.Popup;
        if (dialog && dialog.visible && !LibraryLogic.listed(view.model.workspaces, view.deleting))
            dialog.close();
    }

    objectName: "libraryView"
    implicitWidth: 820
    implicitHeight: 576
    color: Theme.canvas
    // Escape leaves the settings wherever the focus is in the window: in the screen, on the toolbar
    // (the back button says so) or nowhere.
    Keys.onEscapePressed: event => {
        if (view.model.showingSettings)
            view.model.showingSettings = false;
        else
            event.accepted = false;
    }

    LibraryResultsModel {
        id: results

        source: view.model.workspaces
        onCursorChanged: {
            if (results.cursorOnResult)
                grid.revealIndex(results.cursor);
        }
    }

    // Holds the keyboard focus when nothing else should: when the view opens, no control (the
    // search field in particular) has it.
    Item {
        id: focusSink

        objectName: "libraryFocus"
        focus: true
    }
    Timer {
        interval: 0
        running: true
        onTriggered: focusSink.forceActiveFocus()
    }
    // After the grid's header changed its height (outside the grid's own layout pass), or its
    // layout changed: a grid the person has not scrolled away from the top stays at the top, however
    // much the header grew. (The grid follows a moved origin at once too, see `onOriginYChanged`.)
    Timer {
        id: headerGrew

        interval: 0
        onTriggered: {
            if (grid.pinnedToTop && !grid.moving) {
                grid.forceLayout(); // the new layout's origin, not the last one's
                grid.positionViewAtBeginning();
            }
        }
    }

    Behavior on color {
        ColorAnimation {
            duration: Motion.quick
        }
    }

    // ⌘F: back to the library and into the search field. (⌘S and ⌘, are the window's own
    // commands, each defined once per window.)
    Shortcut {
        sequence: "Ctrl+F"
        onActivated: {
            view.model.showingSettings = false;
            search.focusField();
        }
    }

    // MARK: Toolbar

    Item {
        id: toolbar

        objectName: "libraryToolbar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 44 + 28

        Row {
            id: toolbarLeading

            anchors.left: parent.left
            anchors.leftMargin: view.sidePadding
            anchors.bottom: parent.bottom
            height: 44

            ToolbarIconButton {
                objectName: "backButton"
                anchors.verticalCenter: parent.verticalCenter
                visible: view.model.showingSettings
                symbol: "chevron.left"
                symbolSize: 11
                text: qsTr("Workspaces")
                helpText: qsTr("Back to workspaces · esc")
                onClicked: view.model.showingSettings = false
            }

            SearchField {
                id: search

                anchors.verticalCenter: parent.verticalCenter
                visible: !view.model.showingSettings
                width: Math.max(120, Math.min(280, toolbar.width - 2 * view.sidePadding - toolbarTrailing.width - 18))
                onTextChanged: results.query = search.text
                onDownPressed: results.moveDown()
                onUpPressed: results.moveUp()
                onSubmitted: {
                    const workspace = results.current();
                    if (workspace.valid)
                        view.model.restore(workspace);
                }
                onEscaped: focusSink.forceActiveFocus()
            }
        }

        Row {
            id: toolbarTrailing

            anchors.right: parent.right
            anchors.rightMargin: view.sidePadding
            anchors.bottom: parent.bottom
            height: 44
            spacing: 10

            ToolbarIconButton {
                objectName: "switcherButton"
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                symbol: "arrow.left.arrow.right"
                Accessible.name: qsTr("Open workspace switcher")
                // The global shortcut only while it works: the global shortcuts on, and the
                // combination not taken by another program.
                helpText: view.model.settings.shortcutsEnabled && !view.model.settings.switcherShortcutUnavailable
                    ? "Switcher · " + view.model.settings.switcherShortcutLabel + " from anywhere" : qsTr("Switcher")
                onClicked: view.model.toggleSwitcher()
            }
            ToolbarIconButton {
                objectName: "settingsButton"
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                symbol: "gearshape"
                active: view.model.showingSettings
                Accessible.name: qsTr("Settings")
                helpText: qsTr("Settings · Ctrl+,")
                onClicked: view.model.showingSettings = !view.model.showingSettings
            }
            PrimaryButton {
                id: saveButton

                objectName: "saveButton"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "plus"
                text: view.model.capturing ? qsTr("Reading windows…") : qsTr("Save workspace")
                tint: Theme.accentSolid
                enabled: !view.model.capturing
                hoverEnabled: true
                onClicked: view.model.beginCapture()
                onPressed: saveHelp.dismissed = true
                // The capture it starts disables it and its review takes the window's activation:
                // both take the keyboard focus away and give it back without the ring. The ring
                // comes back with it when the person had come by keyboard, and goes only when the
                // person moves the focus on.
                property bool ringed: false
                onVisualFocusChanged: {
                    if (saveButton.visualFocus)
                        saveButton.ringed = true;
                }
                onActiveFocusChanged: {
                    if (!saveButton.activeFocus) {
                        const reason = saveButton.focusReason;
                        if (reason === Qt.TabFocusReason || reason === Qt.BacktabFocusReason || reason === Qt.MouseFocusReason || reason === Qt.ShortcutFocusReason)
                            saveButton.ringed = false;
                    } else if (saveButton.ringed && !saveButton.visualFocus) {
                        saveButton.focusReason = Qt.TabFocusReason;
                    }
                }

                HelpTip {
                    id: saveHelp

                    objectName: "saveHelp"
                    text: view.model.settings.shortcutsEnabled && !view.model.settings.saveShortcutUnavailable
                        ? "Save workspace · Ctrl+S (" + view.model.settings.saveShortcutLabel + " from anywhere)"
                        : "Save workspace · Ctrl+S"
                    shown: saveButton.hovered
                }
            }
            ToolbarIconButton {
                id: mainMenuButton

                objectName: "mainMenuButton"
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                symbol: "ellipsis.circle"
                Accessible.name: qsTr("Menu")
                helpText: qsTr("Menu")
                onClicked: view.mainMenuRequested(mainMenuButton)
                // Tab goes on to the grid's header (the banner, the current desktop, the sort
                // button), which the grid makes after its first cards: the chain of items would
                // reach the cards first.
                Keys.onTabPressed: event => {
                    const header = grid.visible ? grid.headerItem : null;
                    const first = header !== null ? header.nextItemInFocusChain(true) : null;
                    if (first !== null)
                        first.forceActiveFocus(Qt.TabFocusReason);
                    else
                        event.accepted = false;
                }
            }
        }
    }

    Rectangle {
        id: hairline

        anchors.top: toolbar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Theme.hairline
    }

    // MARK: Body

    Item {
        id: body

        anchors.top: hairline.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        // The settings screen, made the first time it is shown and then kept, hidden, for the
        // next time (it starts again on General each time it is shown). It is named by its file, so
        // that its module is read the first time it is shown, never for the window's first frame.
        Loader {
            id: settings

            // Whether the screen was shown once: from then on it is kept.
            property bool made: false

            function follow() {
                if (view.model.showingSettings) {
                    settings.made = true;
                    if (settings.status === Loader.Ready)
                        settings.opacity = 1;
                } else {
                    settings.opacity = 0;
                    const opener = view.settingsOpener;
                    view.settingsOpener = null;
                    if (opener !== null && opener.visible && opener.enabled)
                        opener.forceActiveFocus(Qt.TabFocusReason);
                    else
                        focusSink.forceActiveFocus();
                }
            }

            objectName: "settingsHost"
            anchors.fill: parent
            active: settings.made
            visible: view.model.showingSettings
            opacity: 0
            // The settings screen takes the keyboard focus itself, so Tab walks its controls first.
            onLoaded: settings.opacity = 1
            Component.onCompleted: {
                settings.setSource("../Settings/SettingsView.qml", {
                    model: view.model
                });
                settings.follow();
            }

            Behavior on opacity {
                NumberAnimation {
                    duration: Motion.quick
                    easing.type: Motion.easing
                }
            }
        }
        Connections {
            target: view.model

            function onShowingSettingsChanged() {
                settings.follow();
            }
        }

        Item {
            id: library

            objectName: "libraryBody"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: footer.top
            visible: !view.model.showingSettings
            clip: true

            readonly property real columnWidth: Math.min(view.width, 1140)
            readonly property real contentX: (view.width - library.columnWidth) / 2 + view.sidePadding
            readonly property real contentWidth: LibraryLogic.gridWidth(view.width, view.compactLayout)
            readonly property real spacing: view.compactLayout ? 16 : 22

            // The empty library: the banner (if any) and the invitation to save.
            Column {
                id: emptyColumn

                // (Not while the library is still being read at start.)
                visible: view.model.workspaces.count === 0 && view.model.libraryReady
                x: library.contentX
                y: view.compactLayout ? 16 : 22
                width: library.contentWidth
                spacing: library.spacing

                Loader {
                    width: parent.width
                    active: view.model.storageIssues.length > 0 && emptyColumn.visible
                    visible: active
                    sourceComponent: banner
                }
                // Made only while the library is empty: its illustration costs the window's first
                // frame as much as the rest of the library. Not while a file the list lacks is
                // settling (a damaged file waiting for its recovery): the person has a workspace.
                // This and the next are named by their files, as the settings screen is: their types
                // are read for a library that shows them, not for the window's first frame.
                Loader {
                    id: emptyHost

                    width: parent.width
                    height: Math.max(320, library.height - emptyColumn.y - 28
                        - (view.model.storageIssues.length > 0 ? 40 + library.spacing : 0))
                    active: view.model.workspaces.count === 0 && view.model.libraryReady
                        && !view.model.librarySettling
                    visible: active
                    Component.onCompleted: emptyHost.setSource("EmptyLibrary.qml", {
                        model: view.model
                    })
                }
                // In its place while a file the list lacks is settling: a workspace on its way.
                Loader {
                    width: parent.width
                    height: Math.max(200, library.height - emptyColumn.y - 28
                        - (view.model.storageIssues.length > 0 ? 40 + library.spacing : 0))
                    active: view.model.workspaces.count === 0 && view.model.libraryReady
                        && view.model.librarySettling
                    visible: active
                    source: "SettlingLibrary.qml"
                }
            }

            GridView {
                id: grid

                objectName: "workspaceGrid"
                visible: view.model.workspaces.count > 0
                x: library.contentX
                width: library.contentWidth + 16
                height: parent.height
                model: results
                cellWidth: LibraryLogic.cardWidth(library.contentWidth) + 16
                cellHeight: (view.compactLayout ? 104 : 136) + 94 + 16
                // Whether the grid shows its top: true when it opens, then as the person leaves it
                // (by dragging, flicking, the wheel or the scroll bar).
                property bool pinnedToTop: true

                onContentYChanged: {
                    const bar = scrollBarHost.item as T.ScrollBar;
                    if (grid.moving || (bar !== null && bar.pressed))
                        grid.pinnedToTop = grid.contentY - grid.originY < 1;
                    grid.cardWaitingInView();
                }
                // A new layout (the compact one left or taken, the window resized) keeps the top too.
                // The grid follows its origin at once: the header's height settles only in the
                // frame's own layout pass (its column and the strip's row are laid out there), after
                // the grid has placed itself, and the timer (which runs on the animation clock) acts
                // a frame or more later: a maximised window drew the top of its header hidden, and
                // could stay so.
                onOriginYChanged: {
                    if (grid.pinnedToTop && !grid.moving)
                        grid.contentY = grid.originY;
                    headerGrew.restart();
                }
                onCellHeightChanged: headerGrew.restart()
                onHeightChanged: {
                    headerGrew.restart();
                    grid.cardWaitingInView();
                }
                onWidthChanged: grid.cardWaitingInView()
                boundsBehavior: Flickable.StopAtBounds
                cacheBuffer: 0
                currentIndex: -1
                keyNavigationEnabled: false
                T.ScrollBar.vertical: scrollBarHost.item as T.ScrollBar

                // Qt 6.4 has no bound components: the header, the footer and the cards read the
                // view's ids, which the linter cannot follow.
                // qmllint disable unqualified
                // Made once the grid has cards: not for a first frame that waits for the library,
                // nor for an empty library, which shows its invitation instead.
                header: view.model.workspaces.count > 0 ? gridHeader : null

                Component {
                    id: gridHeader

                    Column {
                        id: headerColumn

                        width: library.contentWidth
                        // A header that grows (the banner, the strip's first reading) stays in view
                        // while the grid has not been scrolled.
                        onHeightChanged: headerGrew.restart()
                        topPadding: view.compactLayout ? 16 : 22
                        bottomPadding: 16
                        spacing: library.spacing

                        Loader {
                            width: parent.width
                            active: view.model.storageIssues.length > 0
                            visible: active
                            sourceComponent: banner
                        }
                        CurrentDesktopStrip {
                            width: parent.width
                            model: view.model
                            compact: view.compactLayout
                            // Backtab from its "Save": the banner above, else the toolbar.
                            backtabTo: view.model.storageIssues.length > 0 ? null : mainMenuButton
                        }
                        // The header: title, count and the sort menu (pulled 6 closer to the grid).
                        Item {
                            width: parent.width
                            height: title.implicitHeight - 6

                            Text {
                                id: title

                                objectName: "libraryTitle"
                                anchors.left: parent.left
                                anchors.top: parent.top
                                width: Math.min(implicitWidth, parent.width - count.width - sortButton.width - 24)
                                text: results.title
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font: {
                                    const f = Theme.font(view.compactLayout ? 20 : 24, Font.DemiBold);
                                    f.letterSpacing = -0.5;
                                    return f;
                                }
                                color: Theme.fg
                                textFormat: Text.PlainText
                            }
                            Text {
                                id: count

                                objectName: "libraryCount"
                                anchors.left: title.right
                                anchors.leftMargin: 8
                                anchors.baseline: title.baseline
                                text: String(results.count)
                                width: Theme.countWidth(count.font, count.text)
                                font: Theme.meta
                                color: Theme.fgMuted
                                textFormat: Text.PlainText
                            }
                            ToolbarIconButton {
                                id: sortButton

                                objectName: "sortButton"
                                anchors.right: parent.right
                                anchors.verticalCenter: title.verticalCenter
                                text: results.orderLabel
                                symbol: "chevron.down"
                                symbolSize: 9
                                symbolTrailing: true
                                font: Theme.font(12, Font.Medium)
                                Accessible.name: qsTr("Sort workspaces")
                                Component.onCompleted: grid.beforeCards = sortButton
                                Keys.onTabPressed: event => {
                                    if (results.count > 0)
                                        grid.focusCard(0, Qt.TabFocusReason);
                                    else
                                        event.accepted = false;
                                }
                                onClicked: {
                                    if (sortMenuHost.status === Loader.Null)
                                        sortMenuHost.setSource("SortMenu.qml", {
                                            results: results
                                        });
                                    (sortMenuHost.item as T.Menu).popup(sortButton, 0, sortButton.height);
                                }

                                // Made the first time it is asked for, as the card menu is: not
                                // with the header, which comes with the first cards.
                                Loader {
                                    id: sortMenuHost
                                }
                            }
                        }
                        // The query matched nothing: made the first time a query matches nothing, then
                        // kept. The window opens with results, and a hidden text is laid out all the same.
                        // Named by its file, so that its types are read when it is first shown.
                        Loader {
                            id: noResultsHost

                            width: parent.width
                            active: results.count === 0 || item !== null
                            visible: results.count === 0
                            Component.onCompleted: noResultsHost.setSource("NoResults.qml")
                        }
                        Connections {
                            target: noResultsHost.item
                            ignoreUnknownSignals: true

                            // The button goes with the message: the focus goes to the field,
                            // where the next query is typed.
                            function onClearRequested() {
                                search.text = "";
                                search.focusField();
                            }
                        }
                    }
                }

                footer: Item {
                    width: library.contentWidth
                    height: 28 - 16
                }

                // Scrolls as little as it takes to bring the card whose cell starts at `top` (in the
                // grid's content) into sight, with room for its focus ring: the card the keyboard
                // reached (Tab, or the cursor the arrows move) is never out of sight.
                function reveal(top) {
                    const y = LibraryLogic.scrollToShow(grid.contentY, grid.height, top, top + grid.cellHeight - 16, 8,
                        grid.originY, grid.originY + grid.contentHeight - grid.height);
                    if (Math.abs(y - grid.contentY) < 0.5)
                        return;
                    grid.pinnedToTop = y - grid.originY < 1;
                    grid.contentY = y;
                }
                // The same for the result at `index`, whose cell may not be made yet.
                function revealIndex(index) {
                    const cell = grid.itemAtIndex(index);
                    if (cell !== null) {
                        grid.reveal(cell.y);
                        return;
                    }
                    const columns = LibraryLogic.columns(library.contentWidth);
                    grid.reveal(Math.floor(index / columns) * grid.cellHeight);
                }

                // The item before the cards in the Tab order (the sort button), set by the header.
                property Item beforeCards: null

                // Gives the keyboard focus to the restore button of the card at `index`, which
                // brings the card into sight (onFocusEntered); a cell not made yet is scrolled to
                // first, which makes it.
                function focusCard(index, reason) {
                    if (grid.itemAtIndex(index) === null) {
                        grid.revealIndex(index);
                        grid.forceLayout();
                    }
                    grid.cardLaidOut();
                    const cell = grid.itemAtIndex(index);
                    if (cell === null)
                        return;
                    grid.cardWaiting(cell);
                    // The card that lies over the cell.
                    const items = grid.contentItem.children;
                    for (let i = 0; i < items.length; ++i) {
                        const card = items[i] as WorkspaceCard;
                        if (card !== null && card.cell === cell) {
                            card.takeFocus(reason);
                            return;
                        }
                    }
                }
                // Tab or Backtab from the card at `index`: the next or previous card, else what
                // comes after the grid (the import button) or before it (the header's sort button).
                function tabFrom(index, forward) {
                    const next = index + (forward ? 1 : -1);
                    if (next >= 0 && next < results.count)
                        grid.focusCard(next, forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
                    else if (forward)
                        importButton.forceActiveFocus(Qt.TabFocusReason);
                    else if (grid.beforeCards !== null)
                        grid.beforeCards.forceActiveFocus(Qt.BacktabFocusReason);
                }

                // The cards of rows that left the grid, each ready to show the next row that comes
                // in: typing that changes the results, or a row that comes to the top and pushes the
                // last one out, gives the rows that come in the cards of the rows that went, rather
                // than making a card (its surface, picture, texts, icons and button) for each.
                // A card lies over its cell rather than in it, and never leaves the grid's content:
                // the grid takes a cell it lets go out of the window at once, and a card taken out
                // of the window with it and put back let go of everything it had drawn (each rounded
                // fill painted again, its texts and picture made again) and of its place in the
                // window, for the same look. A spare card is hidden.
                property var spareCards: []

                // A card for `cell`: a spare one given the cell's workspace and place, or a new one.
                // The cell hands on what changes later (its place, its workspace, the cursor's mark):
                // no binding is made for a card taken, as four were (four functions each), whose
                // garbage the script engine then collected in the middle of a key every few keys.
                function takeCard(cell) {
                    let card = null;
                    if (grid.spareCards.length > 0) {
                        card = grid.spareCards.pop();
                        card.workspace = cell.workspace;
                    } else {
                        card = cardComponent.createObject(grid.contentItem, {
                            "workspace": cell.workspace
                        });
                    }
                    card.selected = cell.selected;
                    card.cell = cell;
                    card.x = cell.x;
                    card.y = cell.y;
                    card.visible = true;
                    grid.cardsMade = true;
                    return card;
                }
                // `card` leaves its cell (the row went, or scrolled out of view) for the spares.
                function spareCard(card) {
                    card.visible = false;
                    card.cell = null;
                    card.selected = false;
                    grid.spareCards.push(card);
                }

                // Until the grid's cards are first drawn, a cell below the fold waits for its card
                // (the grid makes the cells of a row or so more than it shows): the cards of the
                // first frame are the ones it shows. The waiting cells get theirs right after that
                // frame, or before it should they come into view (a new layout, a scroll) or the
                // keyboard reach them.
                property bool cardsDrawn: false
                property bool cardsMade: false
                property var waitingCells: []

                // Whether the cell of `index` lies wholly below what the grid shows.
                function belowFold(index) {
                    return LibraryLogic.belowFold(index, grid.width, grid.cellWidth, grid.cellHeight, grid.contentY,
                        grid.height);
                }
                // A card for the new `cell`, or a place among the waiting cells. Once the grid's
                // cards are drawn, or while cards are spare, the card is taken once the grid's
                // layout has run: a new query made the new cells before the grid let go of the old
                // ones, so the new cells took the spares hidden since an earlier key while the cards
                // shown went spare, and the scene took each card shown out and put another back in,
                // whole; a row that came to the top of a grid with no card spare made its cell
                // before the last cell was pushed out, and a card was made for it that the cell let
                // go made spare at once. The grid's first cards are made at once.
                function cardCell(cell) {
                    if (!grid.cardsDrawn && grid.belowFold(cell.index)) {
                        grid.waitingCells = grid.waitingCells.concat([cell]);
                    } else if (!grid.cardsDrawn && grid.spareCards.length === 0) {
                        cell.card = grid.takeCard(cell);
                    } else {
                        grid.cellsLaidOut.push(cell);
                        cellsDone.request();
                    }
                }
                // The new cells still to be given their cards in this layout.
                property var cellsLaidOut: []
                // Gives them their cards (those the grid kept).
                function cardLaidOut() {
                    const cells = grid.cellsLaidOut;
                    if (cells.length === 0)
                        return;
                    grid.cellsLaidOut = [];
                    for (const cell of cells) {
                        if (cell.parent !== null && cell.card === null)
                            cell.card = grid.takeCard(cell);
                    }
                }

                AfterLayout {
                    id: cellsDone

                    onLaidOut: grid.cardLaidOut()
                }
                // Gives `cell` its card now, if it was waiting for one.
                function cardWaiting(cell) {
                    const at = grid.waitingCells.indexOf(cell);
                    if (at < 0)
                        return;
                    grid.waitingCells = grid.waitingCells.filter(other => other !== cell);
                    cell["card"] = grid.takeCard(cell);
                }
                // Gives every waiting cell its card.
                function cardAllWaiting() {
                    for (const cell of grid.waitingCells)
                        grid.cardWaiting(cell);
                }
                // Gives their cards to the waiting cells that came into view.
                function cardWaitingInView() {
                    for (const cell of grid.waitingCells) {
                        if (!grid.belowFold(cell["index"]))
                            grid.cardWaiting(cell);
                    }
                }

                Connections {
                    target: view.Window.window
                    enabled: !grid.cardsDrawn && grid.cardsMade

                    function onFrameSwapped() {
                        grid.cardsDrawn = true;
                        waitingLater.start();
                    }
                }
                // Once the frame is out: after whatever else waits for it.
                Timer {
                    id: waitingLater

                    interval: 0
                    onTriggered: grid.cardAllWaiting()
                }

                Component {
                    id: cardComponent

                    WorkspaceCard {
                        id: card

                        width: grid.cellWidth - 16
                        height: grid.cellHeight - 16
                        model: view.model
                        compact: view.compactLayout
                        onOpen: view.openDetail(card.workspace)
                        onMenuRequested: at => view.openCardMenu(card.workspace, card, at)
                        onFocusEntered: {
                            if (card.cell !== null)
                                grid.reveal(card.cell.y);
                        }
                        onTabbed: forward => {
                            if (card.cell !== null)
                                grid.tabFrom(card.cell["index"], forward);
                        }
                    }
                }

                delegate: Item {
                    id: cell

                    required property int index
                    required property workspaceRef workspace
                    // The card this cell shows (lying over it), taken when the cell is made and given
                    // back to the spares when the grid lets the cell go.
                    property WorkspaceCard card: null
                    // Whether the cursor stands on this cell's result while the person searches.
                    readonly property bool selected: view.searching && cell.index === results.cursor

                    width: grid.cellWidth
                    height: grid.cellHeight
                    Component.onCompleted: grid.cardCell(cell)
                    // Its card follows it.
                    onXChanged: {
                        if (cell.card !== null)
                            cell.card.x = cell.x;
                    }
                    onYChanged: {
                        if (cell.card !== null)
                            cell.card.y = cell.y;
                    }
                    onWorkspaceChanged: {
                        if (cell.card !== null)
                            cell.card.workspace = cell.workspace;
                    }
                    onSelectedChanged: {
                        if (cell.card !== null)
                            cell.card.selected = cell.selected;
                    }
                    // The grid takes a cell it lets go out of its items at once (it is deleted
                    // later).
                    onParentChanged: {
                        if (cell.parent !== null)
                            return;
                        if (cell.card !== null) {
                            grid.spareCard(cell.card);
                            cell.card = null;
                        } else if (grid.waitingCells.indexOf(cell) >= 0) {
                            grid.waitingCells = grid.waitingCells.filter(other => other !== cell);
                        }
                    }
                }
                // qmllint enable unqualified
            }

            // The scroll bar, made once the grid's first cards are drawn: it shows only while the grid
            // moves or the pointer is on it, which it cannot before it has cards. Named by its file,
            // so that its type is not read for the window's first frame.
            Loader {
                id: scrollBarHost

                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                active: grid.cardsDrawn
                Component.onCompleted: scrollBarHost.setSource("../Components/ThemedScrollBar.qml", {
                    objectName: "libraryScrollBar",
                    policy: T.ScrollBar.AsNeeded
                })
            }
        }

        // The footer: where the workspaces live, and the import.
        Rectangle {
            id: footer

            objectName: "libraryFooter"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 32
            visible: !view.model.showingSettings
            color: Theme.canvas

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.hairline
            }
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 28
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "internaldrive"
                    tint: Theme.fgMuted
                    size: 10
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Saved on this computer")
                    font: Theme.font(11, Font.Normal)
                    color: Theme.fgMuted
                    textFormat: Text.PlainText
                }
            }
            T.AbstractButton {
                id: importButton

                // The focus ring, once made.
                property Item ring: null

                implicitWidth: importButton.implicitContentWidth
                implicitHeight: importButton.implicitContentHeight
                objectName: "importButton"
                anchors.right: parent.right
                anchors.rightMargin: 28
                anchors.verticalCenter: parent.verticalCenter
                hoverEnabled: true
                text: qsTr("Import workspace…")
                Accessible.name: importButton.text
                contentItem: Text {
                    text: importButton.text
                    font: Theme.font(11, Font.Normal)
                    color: importButton.hovered ? Theme.fg : Theme.fgMuted
                    textFormat: Text.PlainText
                }
                // The focus ring, made the first time the button shows it (named by its file, as the
                // toolbar's buttons make theirs).
                onVisualFocusChanged: {
                    if (importButton.visualFocus && importButton.ring === null)
                        importButton.ring = Qt.createComponent("../Components/FocusRing.qml").createObject(importButton, {
                            cornerRadius: 4,
                            shown: Qt.binding(() => importButton.visualFocus)
                        }) as Item;
                }
                onClicked: view.model.importWorkspace()
                // Backtab goes to the last card, whichever cell holds it.
                Keys.onBacktabPressed: event => {
                    if (grid.visible && results.count > 0)
                        grid.focusCard(results.count - 1, Qt.BacktabFocusReason);
                    else
                        event.accepted = false;
                }
            }
        }
    }

    // MARK: Shared pieces

    // The storage-issue banner: the first load issue only, with "Show Files".
    // qmllint disable unqualified
    Component {
        id: banner

        Item {
            objectName: "storageBanner"
            implicitHeight: Math.max(message.implicitHeight, showFiles.implicitHeight)

            SymbolImage {
                id: warning

                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                name: "exclamationmark.triangle"
                tint: Theme.fgMuted
                size: 13
            }
            Text {
                id: message

                objectName: "storageBannerMessage"
                anchors.left: warning.right
                anchors.leftMargin: 8
                anchors.right: showFiles.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: view.model.storageIssues.length > 0 ? view.model.storageIssues[0] : ""
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font: Theme.font(12, Font.Normal)
                color: Theme.fgMuted
            }
            T.AbstractButton {
                id: showFiles

                // The focus ring, once made.
                property Item ring: null

                implicitWidth: showFiles.implicitContentWidth
                implicitHeight: showFiles.implicitContentHeight
                objectName: "showFilesButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                hoverEnabled: true
                text: qsTr("Show Files")
                Accessible.name: showFiles.text
                contentItem: Text {
                    text: showFiles.text
                    font: {
                        const f = Theme.font(12, Font.Normal);
                        f.underline = showFiles.hovered;
                        return f;
                    }
                    color: Theme.accent
                    textFormat: Text.PlainText
                }
                onClicked: view.model.showWorkspaceFolder()
                // Backtab goes to the toolbar: above the grid's cards, the banner comes after them
                // in the chain of items.
                Keys.onBacktabPressed: mainMenuButton.forceActiveFocus(Qt.BacktabFocusReason)
                // The focus ring, made the first time the button shows it (named by its file, so
                // that the view's first frame does not read its type).
                onVisualFocusChanged: {
                    if (showFiles.visualFocus && showFiles.ring === null)
                        showFiles.ring = Qt.createComponent("../Components/FocusRing.qml").createObject(showFiles, {
                            cornerRadius: 4,
                            shown: Qt.binding(() => showFiles.visualFocus)
                        }) as Item;
                }
            }
        }
    }
    // qmllint enable unqualified

    // The window gives the keyboard focus back to its control when it is activated again (after
    // the switcher, a sheet, a dialog or another program), but without the ring: the ring comes
    // back with it when the control had it, so the person sees where Tab and Space act.
    Connections {
        target: view.Window.window

        function onActiveFocusItemChanged() {
            const window = view.Window.window;
            if (!window || !window.active || !window.activeFocusItem)
                return;
            if (view.ringHolder !== null && view.inSettings(window.activeFocusItem) && !view.inSettings(view.ringHolder))
                view.settingsOpener = view.ringHolder;
            const control = window.activeFocusItem as T.Control;
            if (control !== null && control === view.ringHolder && !control.visualFocus)
                control.focusReason = Qt.TabFocusReason;
            view.ringHolder = control !== null && control.visualFocus ? control : null;
        }
    }

    // A card's context menu, shared by every card, and the delete confirmation (only its "Delete"
    // deletes): each made the first time it is asked for, not with the window, and named by its
    // file, so that the menus' and the dialog's types are not read for the window's first frame.
    Loader {
        id: cardMenuHost
    }
    // The menu goes by itself when its workspace leaves the list (its file removed behind the
    // program's back).
    Connections {
        target: view.model.workspaces
        enabled: cardMenuHost.item !== null && (cardMenuHost.item as T.Popup).visible

        function onRowsRemoved() {
            view.dropMenuOfGone();
        }
        function onModelReset() {
            view.dropMenuOfGone();
        }
    }
    Connections {
        target: cardMenuHost.item
        ignoreUnknownSignals: true

        function onPreviewRequested() {
            view.openDetail(view.menuWorkspace);
        }
        function onDeleteRequested() {
            view.askDelete(view.menuWorkspace);
        }
    }
    Loader {
        id: deleteHost
    }
    Connections {
        target: results
        enabled: view.refocusAfterDelete >= 0

        function onCountChanged() {
            if (LibraryLogic.listed(view.model.workspaces, view.deleting))
                return;
            const row = LibraryLogic.cardAfterRemoval(view.refocusAfterDelete, results.count);
            view.refocusAfterDelete = -1;
            if (row < 0)
                return;
            // The confirmation, still closing, gives the focus back to no card that went.
            const dialog = deleteHost.item as T.Popup;
            if (dialog !== null)
                dialog["focusBefore"] = null;
            // Once the grid has let the card's cell go and laid its cards out again.
            Qt.callLater(() => {
                grid.forceLayout();
                grid.focusCard(row, Qt.TabFocusReason);
            });
        }
    }
    Connections {
        target: deleteHost.item
        ignoreUnknownSignals: true

        function onConfirmed() {
            // Asked from a card's button by keyboard: the card in its place takes the focus once
            // the workspace has left the list.
            view.refocusAfterDelete = view.deletingFromCard ? results.rowOf(view.deleting.id) : -1;
            view.model.deleteWorkspace(view.deleting);
        }
    }
    // The confirmation goes by itself when its workspace leaves the list (its file removed behind
    // the program's back): there is nothing left to delete. Renamed meanwhile, it says the new name.
    Connections {
        target: view.model.workspaces
        enabled: deleteHost.item !== null && (deleteHost.item as T.Popup).visible

        function onRowsRemoved() {
            view.dropDeleteOfGone();
        }
        function onModelReset() {
            view.dropDeleteOfGone();
            view.renameDeleteOfChanged();
        }
        function onDataChanged() {
            view.renameDeleteOfChanged();
        }
    }

    // The detail sheet of the opened workspace, from the review module: a window-modal window over
    // the main window. One sheet serves the whole run: it is made ahead, hidden and for no
    // workspace, a moment after the library is in; `openDetail` hands it the workspace and shows
    // it, and when it goes (Done, a restore, an update or the window's own close) it hides and
    // resets itself, so each opening draws a window already made yet starts as a new sheet would.
    // Named by its file, as the settings screen is.
    Loader {
        id: detailHost

        objectName: "detailHost"
        asynchronous: true
    }
    Timer {
        interval: 1000
        running: view.model.libraryReady && detailHost.status === Loader.Null
        onTriggered: view.makeDetailAhead()
    }
    Connections {
        target: detailHost.item
        ignoreUnknownSignals: true

        function onClosed() {
            view.detailOpen = false;
        }
    }
    Connections {
        target: view.model.workspaces
        enabled: view.detailOpen

        function onRowsRemoved() {
            view.dropDetailOfGone();
        }
        function onModelReset() {
            view.dropDetailOfGone();
        }
    }
}
