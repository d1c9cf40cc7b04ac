import QtQuick
import Kavelo.Review
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components

// The detail sheet as a window-modal window over its host's window (set `transientParent`). One
// sheet serves every opening: the host hands it a workspace and shows it, and when it goes (Done,
// a restore, an update, or the window's own close) it is hidden, not closed, and its view reset
// so that the next opening starts as a new sheet would; `closed()` then tells the host.
Window {
    id: sheet

    required property AppModel model
    required property workspaceRef workspace

    signal closed

    objectName: "workspaceDetailSheet"
    // The name as stored, so that a rename made in the sheet shows in its title.
    title: detailView.storedName.length > 0 ? detailView.storedName : sheet.workspace.name
    modality: Qt.WindowModal
    flags: Qt.Dialog
    color: Theme.canvas
    // The view's own size, which a drag of the window's border keeps: the view is laid out for it.
    width: 600
    height: 620
    minimumWidth: 600
    maximumWidth: 600
    minimumHeight: 620
    maximumHeight: 620

    // Stores an edited name, hides the sheet and readies it for the next opening.
    function finish() {
        detailView.leave();
        sheet.visible = false;
        detailView.reset();
        sheet.closed();
    }

    onVisibleChanged: {
        if (sheet.visible)
            detailView.begin();
    }
    // The window stays made (its scene and surfaces are kept for the next opening).
    onClosing: close => {
        close.accepted = false;
        sheet.finish();
    }

    WorkspaceDetailView {
        id: detailView

        anchors.fill: parent
        model: sheet.model
        workspace: sheet.workspace
        onClosed: sheet.finish()
    }
}
