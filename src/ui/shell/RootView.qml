import QtQuick
import Kavelo.Theme
import Kavelo.Model
import Kavelo.Library

// The main window's content: the onboarding until it is done and the permission granted, then
// the library; the review sheet while a capture draft exists; the toast at the bottom edge.
Item {
    id: root

    required property AppModel model
    readonly property bool needsOnboarding: !(root.model.settings.onboarded && root.model.accessibilityGranted)

    // The library's menu button asks for the main window's menu below `anchor`.
    signal mainMenuRequested(Item anchor)

    objectName: "rootView"

    // The onboarding is named by its file, so that its module is read only when it is shown.
    Loader {
        id: content

        function follow() {
            if (root.needsOnboarding)
                content.setSource("../Onboarding/OnboardingView.qml", {
                    model: root.model
                });
            else
                content.sourceComponent = library;
        }

        objectName: "rootContent"
        anchors.fill: parent
        Component.onCompleted: content.follow()

        NumberAnimation on opacity {
            id: reveal

            from: 0
            to: 1
            duration: Motion.standard
            easing.type: Motion.easing
            running: false
        }
    }

    onNeedsOnboardingChanged: {
        content.follow();
        reveal.restart();
    }

    // The views below are made by the loaders inside this file, so they reach the root by its id,
    // which the lint cannot follow into a component.
    // qmllint disable unqualified
    Component {
        id: library

        LibraryView {
            model: root.model
            onMainMenuRequested: anchor => root.mainMenuRequested(anchor)
        }
    }

    // qmllint enable unqualified

    // The toast: made with the first one, then kept. Named by its file, so that its type is not
    // read for the window's first frame, and not made for it either: its empty text would be laid
    // out all the same.
    Loader {
        id: toastHost

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        active: root.model.toast.length > 0 || toastHost.item !== null
        Component.onCompleted: toastHost.setSource("../Components/ToastView.qml", {
            objectName: "toastView"
        })
        // Given its text once made, so that the first one rises into place as every other does.
        onLoaded: {
            const toast = toastHost.item;
            toast["maximumWidth"] = Qt.binding(() => root.width - 32);
            toast["message"] = Qt.binding(() => root.model.toast);
        }
    }

    // The review sheet: a window-modal window over the main window while a draft exists. Closing
    // it discards the draft, as the sheet's Cancel does.
    Window {
        id: sheet

        objectName: "reviewSheet"
        title: qsTr("Review")
        transientParent: root.Window.window
        modality: Qt.WindowModal
        flags: Qt.Dialog
        color: Theme.canvas
        // The review view's own size, which a drag of the window's border keeps: the view is laid
        // out for it.
        width: 580
        height: 600
        minimumWidth: 580
        maximumWidth: 580
        minimumHeight: 600
        maximumHeight: 600
        // Shown once its content is made, so it never shows an empty window first.
        visible: root.model.draft !== null && root.Window.window !== null && root.Window.window.visible
            && reviewContent.status === Loader.Ready

        onClosing: root.model.discardDraft()

        // Made afresh for each draft, and named by its file as the onboarding is.
        Loader {
            id: reviewContent

            function follow() {
                if (root.model.draft === null)
                    reviewContent.source = "";
                else
                    reviewContent.setSource("../Review/CaptureReviewView.qml", {
                        model: root.model,
                        draft: root.model.draft
                    });
            }

            objectName: "reviewContent"

            anchors.fill: parent
            Component.onCompleted: reviewContent.follow()
        }
        Connections {
            target: root.model

            function onDraftChanged() {
                reviewContent.follow();
            }
        }
    }
}
