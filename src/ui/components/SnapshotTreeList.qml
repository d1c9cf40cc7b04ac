import QtQuick
import Kavelo.Model
import Kavelo.Components

// What a snapshot holds, as an indented tree on a card: each application, its windows, then its
// context addresses. A list that scrolls and makes only the rows in sight, so that a workspace of
// many windows opens as fast as a small one; what scrolls above the card is the list's `header`,
// which ends with `padding` of space for the card's top. Read only.
ListView {
    id: root

    required property snapshotRef snapshot
    // The card's distance from the list's sides, and the rows' from the card's edges.
    property real inset: 0
    readonly property real padding: 14
    // The rows' heights: an application's, and a window's or an address's.
    readonly property real applicationRowHeight: 32
    readonly property real rowHeight: 22
    // The height of all the rows, made or not.
    readonly property real rowsHeight: rows.applicationCount * root.applicationRowHeight
        + (rows.count - rows.applicationCount) * root.rowHeight

    // Whether the list keeps its top in view: true when it is made and when it is sent there,
    // then as the person scrolls. While it does, a header whose height settles after the list
    // placed it (its texts laid out, a new snapshot's counts) leaves the top in view.
    property bool pinnedToTop: true

    // Shows the top, as a new list does.
    function scrollToTop() {
        root.cancelFlick();
        root.pinnedToTop = true;
        root.contentY = root.originY - root.topMargin;
    }

    // Shows the end.
    function scrollToEnd() {
        root.cancelFlick();
        root.pinnedToTop = false;
        root.positionViewAtEnd();
    }

    onContentYChanged: {
        if (root.moving)
            root.pinnedToTop = root.contentY - (root.originY - root.topMargin) < 1;
    }
    onOriginYChanged: {
        if (root.pinnedToTop && !root.moving)
            root.contentY = root.originY - root.topMargin;
    }

    // Without a header, the card's top is inside the list.
    topMargin: root.header ? 0 : root.padding
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 0
    model: SnapshotTreeModel {
        id: rows

        snapshot: root.snapshot
    }
    // The row and the footer are made by the list in its own context; they read the list by its
    // id, which the lint cannot follow into a component.
    // qmllint disable unqualified
    delegate: SnapshotTreeRow {
        id: treeRow

        x: root.inset + root.padding
        width: root.width - 2 * (root.inset + root.padding)
        height: treeRow.kind === "application" ? root.applicationRowHeight : root.rowHeight
    }
    // The card's bottom, and a margin below it.
    footer: Item {
        width: root.width
        height: root.padding + 24
    }
    // qmllint enable unqualified

    // The card behind the rows, which begin below the header, in the content that scrolls.
    CardSurface {
        parent: root.contentItem
        z: -1
        x: root.inset
        y: (root.headerItem ? root.headerItem.y + root.headerItem.height : 0) - root.padding
        width: root.width - 2 * root.inset
        height: root.rowsHeight + 2 * root.padding
    }
}
