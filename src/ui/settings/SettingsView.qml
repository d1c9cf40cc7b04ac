import QtQuick
import QtQuick.Templates as T
import Kavelo.Theme
import Kavelo.Settings
import Kavelo.Model
import Kavelo.Components

// The settings screen, shown inside the library while model.showingSettings is true: the pane
// picker and one of the four panes in a scrolling column. It opens on General, and its host keeps
// it hidden between openings: each time it is shown again it starts over on General at the top.
// A pane is made afresh each time it is chosen or the screen is hidden (General then, ready for
// the next opening), so its own state (a half-typed website, an open confirmation) does not
// outlive it.
Rectangle {
    id: view

    required property AppModel model
    // "General", "Integrations", "Privacy" or "About".
    property string pane: "General"

    objectName: "settingsView"
    implicitWidth: 820
    implicitHeight: 520
    color: Theme.canvas
    Keys.onEscapePressed: view.model.showingSettings = false
    // The screen takes the focus when it opens: Tab enters its controls from the top (the window
    // would start over at its toolbar).
    Component.onCompleted: view.forceActiveFocus()
    // Hidden, the pane shown goes with its own state, and a new General is made while the screen
    // is hidden, a little at a time (completed at once should the screen be shown sooner). Shown
    // again, the screen is on General at the top and takes the focus as above; the login item's
    // status is read again, as the pane does when it is made.
    onVisibleChanged: {
        if (view.visible) {
            view.pane = "General";
            scroller.contentY = 0;
            view.forceActiveFocus();
            view.model.loginItem.refresh();
        } else {
            view.pane = "";
            view.pane = "General";
        }
    }
    Keys.onTabPressed: view.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
    Keys.onBacktabPressed: view.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)

    // The control the keyboard reaches is never left below the fold or above it.
    FocusReveal {
        flickable: scroller
    }

    Flickable {
        id: scroller

        objectName: "settingsScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        T.ScrollBar.vertical: T.ScrollBar {
            id: scrollBar

            policy: T.ScrollBar.AsNeeded
            visible: scrollBar.size < 1
            width: 8
            contentItem: Rectangle {
                radius: 3
                color: Theme.hairlineStrong
                opacity: scrollBar.active ? 1 : 0.5
            }
        }

        Column {
            id: column

            objectName: "settingsColumn"
            width: Math.min(560, scroller.width)
            x: Math.max(0, (scroller.width - width) / 2)
            leftPadding: 28
            rightPadding: 28
            topPadding: 20
            bottomPadding: 32

            Segmented {
                objectName: "panePicker"
                segmentPrefix: "pane"
                options: SettingsLogic.panes
                labels: SettingsLogic.panes
                selection: view.pane
                onActivated: option => view.pane = option
            }

            Item {
                width: 1
                height: 24
            }

            Loader {
                objectName: "paneLoader"
                width: column.width - 56
                active: view.pane === "General"
                asynchronous: !view.visible
                visible: active

                sourceComponent: GeneralSettings {
                    model: view.model // qmllint disable unqualified
                }
            }
            Loader {
                width: column.width - 56
                active: view.pane === "Integrations"
                visible: active

                sourceComponent: IntegrationSettings {
                    model: view.model // qmllint disable unqualified
                }
            }
            Loader {
                width: column.width - 56
                active: view.pane === "Privacy"
                visible: active

                sourceComponent: PrivacySettings {
                    model: view.model // qmllint disable unqualified
                }
            }
            Loader {
                width: column.width - 56
                active: view.pane === "About"
                visible: active

                sourceComponent: AboutSettings {}
            }
        }
    }
}
