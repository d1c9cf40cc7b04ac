import QtQuick
import Kavelo.Components

// The help text of a control, shown after a moment while the pointer rests on it (`shown`), and
// not again after a press (`dismissed`, set by the control) until the pointer has left it: the
// menu or sheet the press opened is never covered by the tip. The tooltip itself is made the first
// time it is wanted, not with the control: a window opens with many controls and never with a tip.
Loader {
    id: help

    property string text
    property bool shown: false
    property bool dismissed: false

    anchors.fill: parent
    active: false
    onShownChanged: {
        if (help.shown)
            help.active = true;
        else
            help.dismissed = false;
    }

    // qmllint disable unqualified
    sourceComponent: ThemedToolTip {
        text: help.text
        shown: help.shown && !help.dismissed
    }
    // qmllint enable unqualified
}
