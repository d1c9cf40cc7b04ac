import QtQuick
import Kavelo.Review
import QtQuick.Window
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Components

// The detail sheet as a window-modal window over its host's window (set `transientParent`).
// `closed()` tells the host that the sheet has gone (Done, a restore, an update, or the window's
// own close); the host then destroys it.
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
    width: 600
    height: 620

    onClosing: {
        detailView.leave();
        sheet.closed();
    }

    WorkspaceDetailView {
        id: detailView

        anchors.fill: parent
        model: sheet.model
        workspace: sheet.workspace
        onClosed: {
            sheet.visible = false;
            sheet.closed();
        }
    }
}
