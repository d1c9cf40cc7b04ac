import QtQuick
import Kavelo.Components

// The help text of a control, shown after a moment while the pointer rests on it (`shown`). The
// tooltip itself is made the first time it is wanted, not with the control: a window opens with
// many controls and never with a tip.
Loader {
    id: help

    property string text
    property bool shown: false

    anchors.fill: parent
    active: false
    onShownChanged: {
        if (help.shown)
            help.active = true;
    }

    // qmllint disable unqualified
    sourceComponent: ThemedToolTip {
        text: help.text
        shown: help.shown
    }
    // qmllint enable unqualified
}
