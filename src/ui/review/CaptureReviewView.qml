import QtQuick
import Kavelo.Theme
import Kavelo.Model

// The review sheet of a capture draft (580 × 600). Cancel: model.discardDraft(); save:
// model.commit(draft).
// Placeholder: the screen replaces this file's content and keeps its inputs.
Rectangle {
    id: view

    required property AppModel model
    required property CaptureDraft draft

    objectName: "captureReviewView"
    implicitWidth: 580
    implicitHeight: 600
    color: Theme.canvas

    Text {
        anchors.centerIn: parent
        text: "Review"
        color: Theme.fgMuted
        font: Theme.font(15, Font.DemiBold)
    }
}
